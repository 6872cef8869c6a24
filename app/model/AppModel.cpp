/*
 * Holds the app's settings, system status, error alert and current section, and tells observers
 * about changes. Setters of saved settings write to settings_ on every call but send their own
 * changed signal only for a new value; the other setters go through store, which ignores an equal
 * value. Status is read in the background and applied by generation, so that a slow older reading
 * can't replace a newer one. The Raw methods translate between enums and their text.
 */
#include "app/model/AppModel.hpp"

#include <algorithm>
#include <utility>

#include <QLoggingCategory>
#include <QPointer>

#include "app/model/StoreErrorText.hpp"
#include "app/model/TextFormatting.hpp"
#include "scanning/FullDiskAccess.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(ignoreLog, "stores")
Q_LOGGING_CATEGORY(helperLog, "helper")

QString rawText(auto value) {
    // A string view need not end in a null character, so its length is passed along.
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Stores the value and tells observers only when it changed.
template <class T> void store(AppModel* model, T& field, const T& value, void (AppModel::*changed)()) {
    // The field is set before the signal, so a handler that reads the property gets the new value.
    if (field == value) return;
    field = value;
    emit(model->*changed)();
}

} // namespace

AppModel::~AppModel() {
    // A scan or move nobody will see the end of need not run to the end.
    if (largeFilesFlag_) largeFilesFlag_->cancel();
    if (largeFilesMoveFlag_) largeFilesMoveFlag_->cancel();
    // Background work such as refreshStatus uses this object, so the members must outlive it.
    // Cancelling comes first to keep the wait short.
    workers_.waitForDone();
}

void AppModel::setLanguage(AppLanguage value) {
    const bool changed = language_ != value;
    language_ = value;
    settings_.setLanguage(value);
    // A new localizer on every write, so that a repeated choice still redraws every text.
    t_ = makeLocalizer_(value);
    emit tChanged();
    // The reason is a text in the chosen language.
    if (trayHost_ == TrayHost::absent || trayHost_ == TrayHost::absentOnGnome) emit menuBarAvailabilityChanged();
    if (changed) emit languageChanged();
}

void AppModel::setTheme(AppTheme value) {
    const bool changed = theme_ != value;
    theme_ = value;
    settings_.setTheme(value);
    // Asked for even when the theme is the same, so choosing it again applies it again.
    applyTheme();
    if (changed) emit themeChanged();
}

void AppModel::setTrashFirst(bool value) {
    const bool changed = trashFirst_ != value;
    trashFirst_ = value;
    settings_.setTrashFirst(value);
    if (changed) emit trashFirstChanged();
}

void AppModel::setDryRun(bool value) {
    const bool changed = dryRun_ != value;
    dryRun_ = value;
    settings_.setDryRun(value);
    if (changed) emit dryRunChanged();
}

void AppModel::setMenuBarEnabled(bool value) {
    const bool changed = menuBarEnabled_ != value;
    menuBarEnabled_ = value;
    settings_.setMenuBarEnabled(value);
    if (changed) emit menuBarEnabledChanged();
}

void AppModel::setTrayHost(TrayHost value) {
    store(this, trayHost_, value, &AppModel::menuBarAvailabilityChanged);
}

QString AppModel::menuBarUnavailableReason() const {
    switch (trayHost_) {
    // Until the tray host is known no reason is given, just as when it is present.
    case TrayHost::unknown:
    case TrayHost::present: return {};
    case TrayHost::absent: return t_.string(QStringLiteral("settings.menuBarNoTray"));
    case TrayHost::absentOnGnome: return t_.string(QStringLiteral("settings.menuBarNoTrayGnome"));
    }
    return {};
}

void AppModel::setHelperStatus(const HelperStatus& value) {
    // The system's own words go to the log; the screens say what they mean in the person's language.
    if (value != helperStatus_ && !value.message().empty())
        qCInfo(helperLog).noquote() << "helper status:" << QString::fromStdString(value.message());
    store(this, helperStatus_, value, &AppModel::helperStatusChanged);
}

void AppModel::setHasFullDiskAccess(bool value) {
    store(this, hasFullDiskAccess_, value, &AppModel::hasFullDiskAccessChanged);
}

void AppModel::setIgnored(const IgnoreList& value) {
    store(this, ignored_, value, &AppModel::ignoredChanged);
}

QStringList AppModel::ignoredPaths() const {
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(ignored_.size()));
    for (const std::string& path : ignored_) paths.append(QString::fromStdString(path));
    return paths;
}

void AppModel::addToIgnore(const QString& path) {
    // A failed save shows in the reloaded set, which is all the caller needs.
    if (const auto added = ignoreStore_.add(path.toStdString()); !added)
        qCWarning(ignoreLog).noquote() << "ignore list not saved:"
                                       << QString::fromStdString(describeStoreError(added.error()));
    // Runs after a failure as well: the set shown is what can be read back, not what was asked
    // for.
    reloadIgnored();
}

void AppModel::reloadIgnored() {
    setIgnored(readIgnoreList());
}

void AppModel::setErrorMessage(const std::optional<QString>& value) {
    store(this, errorMessage_, value, &AppModel::errorMessageChanged);
}

void AppModel::setErrorAction(const std::optional<AlertAction>& value) {
    store(this, errorAction_, value, &AppModel::errorActionChanged);
}

QString AppModel::helperNeededText() const {
    return t_.string(helperStatus_.canBeTurnedOn() ? QStringLiteral("error.helperNeeded")
                                                   : QStringLiteral("error.helperNoSystemd"));
}

void AppModel::showError(const QString& key, std::optional<AlertAction> action) {
    // This error has two texts. When the helper can't be turned on, the action is dropped too, as
    // it would lead nowhere.
    if (key == QLatin1StringView("error.helperNeeded")) {
        setErrorAction(helperStatus_.canBeTurnedOn() ? action : std::nullopt);
        setErrorMessage(helperNeededText());
        return;
    }
    // The action is set before the message, so a handler of errorMessageChanged already sees the
    // action that belongs to it.
    setErrorAction(action);
    setErrorMessage(t_.string(key));
}

void AppModel::refreshStatus() {
    inBackground([this] { return readStatus(); },
                 [this](const StatusReading& reading) { applyStatus(reading); });
}

AppModel::StatusReading AppModel::readStatus() const {
    // Numbered before the readings are taken, so the order is that of starting, not of finishing.
    const std::uint64_t generation = ++statusReadings_;
    return {helper_.status(), FullDiskAccess::isGranted(*readability_), generation};
}

void AppModel::applyStatus(const StatusReading& reading) {
    // If reading 2 was applied first, reading 1 arrives with 1 < 2 and is dropped whole, without
    // statusRefreshed.
    if (reading.generation < appliedStatus_) return;
    appliedStatus_ = reading.generation;
    setHelperStatus(reading.helper);
    setHasFullDiskAccess(reading.fullDiskAccess);
    // Sent even when neither value changed, so that a waiting observer learns that the reading is
    // done.
    emit statusRefreshed();
}

void AppModel::applyTheme() {
    emit appearanceRequested(theme_);
}

QString AppModel::formatCount(qint64 count) const {
    return sorvane::formatCount(t_, count);
}

QString AppModel::relativeDate(const QDateTime& date) const {
    return sorvane::relativeDate(t_, date);
}

QString AppModel::skipReasonText(const QString& reason) const {
    return sorvane::skipReasonText(t_, reason);
}

void AppModel::openWiFiSettings() {
    // The callback may be unset, and then nothing happens.
    if (openNetworkSettings_) openNetworkSettings_();
}

QString AppModel::languageRaw() const {
    return rawText(language_);
}

void AppModel::setLanguageRaw(const QString& raw) {
    // Text that names no language is ignored and the current choice stays; the theme and section
    // setters do the same.
    if (const auto value = fromRaw<AppLanguage>(raw.toStdString())) setLanguage(*value);
}

QString AppModel::themeRaw() const {
    return rawText(theme_);
}

void AppModel::setThemeRaw(const QString& raw) {
    if (const auto value = fromRaw<AppTheme>(raw.toStdString())) setTheme(*value);
}

// --- Navigation ---

void AppModel::setSection(AppSection value) {
    store(this, section_, value, &AppModel::sectionChanged);
}

QString AppModel::sectionRaw() const {
    return rawText(section_);
}

void AppModel::setSectionRaw(const QString& raw) {
    if (const auto value = fromRaw<AppSection>(raw.toStdString())) setSection(*value);
}

// --- End of navigation ---

} // namespace sorvane
