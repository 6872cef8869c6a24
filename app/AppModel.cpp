/*
 * Keeps the user's settings, the ignore list, the helper and disk access status and the current
 * error in memory, and tells observers by signal when they change. The constructor reads the
 * stores, builds the localizer from the stored language and then asks for a first status reading.
 * Setters for settings write to the settings store on every call, while the status, ignore list
 * and error setters share a helper that stays silent for an equal value. A status reading is taken
 * in the background and then applied through those setters.
 */
#include "app/AppModel.hpp"

#include <algorithm>
#include <utility>

#include <QPointer>

#include "app/InstallLocation.hpp"
#include "app/SettingsPanes.hpp"
#include "app/TextFormatting.hpp"
#include "app/XdgAutostartLoginItem.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "scanning/FullDiskAccess.hpp"

namespace sorvane {
namespace {

constexpr std::int64_t activityLogMaxBytes = 5'000'000;
constexpr std::int64_t scoreHistoryLimit = 500;

// The length is passed along because a string_view need not end in a null character.
QString rawText(auto value) {
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Stores the value and tells observers only when it changed.
template <class T> void store(AppModel* model, T& field, const T& value, void (AppModel::*changed)()) {
    // An equal value returns before the assignment, so refreshing with the same data causes no
    // redraw.
    if (field == value) return;
    // Assigned before the signal, so a slot that reads the field back gets the new value.
    field = value;
    emit(model->*changed)();
}

} // namespace

AppModel::Services AppModel::defaultServices(HelperConnecting& helper, SettingsStore& settings,
                                             QStringList arguments) {
    // May be empty. The login item then gets an empty path, and installedCopy is false without
    // isInstalled being asked.
    const auto executable = InstallLocation::runningExecutable();
    return Services{
        .home = qEnvironmentVariable("HOME").toStdString(),
        .helper = helper,
        .settings = settings,
        .arguments = std::move(arguments),
        .makeLocalizer =
            [](AppLanguage language) { return Localizer(language, Localizer::systemPreferredLanguages()); },
        .openNetworkSettings = &sorvane::openNetworkSettings,
        .loginItem = XdgAutostartLoginItem::forCurrentUser(executable.value_or(std::filesystem::path())),
        .installedCopy =
            executable && InstallLocation::isInstalled(*executable, InstallLocation::installedExecutables()),
        .openLoginItems = &sorvane::openLoginItemsSettings,
    };
}

// The stores take their folder from home_, not from services.home, which has been moved from by
// then. home_ therefore has to be declared before them, as members are initialised in declaration
// order.
AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent), home_(std::move(services.home)), helper_(services.helper),
      settings_(services.settings), ignoreStore_(SupportDirectory::url(home_)),
      activityLog_(SupportDirectory::url(home_), activityLogMaxBytes),
      scoreHistory_(SupportDirectory::url(home_), scoreHistoryLimit),
      inertMode_(services.arguments.contains(QStringLiteral("-snapshot"))),
      makeLocalizer_(std::move(services.makeLocalizer)), readability_(std::move(services.readability)),
      openNetworkSettings_(std::move(services.openNetworkSettings)),
      loginItem_(std::move(services.loginItem)), installedCopy_(services.installedCopy),
      openLoginItems_(std::move(services.openLoginItems)) {
    // The member is used because services.loginItem has been moved from. It is not checked for
    // null, so Services has to supply one.
    openAtLogin_ = loginItem_->isEnabled();
    // Read once; nothing is written back until the user changes a setting.
    language_ = settings_.language();
    theme_ = settings_.theme();
    trashFirst_ = settings_.trashFirst();
    dryRun_ = settings_.dryRun();
    menuBarEnabled_ = settings_.menuBarEnabled();
    // Needs language_, so it has to stay below the line that loads it.
    t_ = makeLocalizer_(language_);
    ignored_ = ignoreStore_.load();
    refreshStatus();
}

AppModel::~AppModel() {
    // Background work captures this and reads members such as helper_, so it has to end before
    // they are destroyed.
    workers_.waitForDone();
}

void AppModel::setLanguage(AppLanguage value) {
    // Compared before the field is overwritten; afterwards the two would always be equal.
    const bool changed = language_ != value;
    language_ = value;
    settings_.setLanguage(value);
    // A new localizer on every write, so that a repeated choice still redraws every text.
    t_ = makeLocalizer_(value);
    // Sent after t_ is replaced and even for a repeated language, whereas languageChanged needs a
    // real change.
    emit tChanged();
    if (changed) emit languageChanged();
}

void AppModel::setTheme(AppTheme value) {
    const bool changed = theme_ != value;
    theme_ = value;
    settings_.setTheme(value);
    // Asks for the appearance on every call, so choosing the current theme again applies it again,
    // though themeChanged stays silent.
    applyTheme();
    if (changed) emit themeChanged();
}

// The store is written even when the value is the same: setting true over true saves true again
// and emits nothing. The two setters below work alike.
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

void AppModel::setHelperStatus(const HelperStatus& value) {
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
    (void)ignoreStore_.add(path.toStdString());
    // Reads the list back from the store instead of inserting into ignored_, so memory holds what
    // was really saved. If the path was already listed, no signal follows.
    reloadIgnored();
}

void AppModel::reloadIgnored() {
    setIgnored(ignoreStore_.load());
}

void AppModel::setErrorMessage(const std::optional<QString>& value) {
    store(this, errorMessage_, value, &AppModel::errorMessageChanged);
}

void AppModel::setErrorAction(const std::optional<AlertAction>& value) {
    store(this, errorAction_, value, &AppModel::errorActionChanged);
}

void AppModel::showError(const QString& key, std::optional<AlertAction> action) {
    // The action goes first, so a listener to errorMessageChanged already finds the action that
    // belongs to the message.
    setErrorAction(action);
    // Translated here and stored as text, so an error already on screen keeps its wording when the
    // language changes.
    setErrorMessage(t_.string(key));
}

void AppModel::dismissError() {
    // With no error showing, both fields are already empty and nothing is emitted.
    setErrorAction(std::nullopt);
    setErrorMessage(std::nullopt);
}

void AppModel::refreshStatus() {
    inBackground([this] { return readStatus(); },
                 [this](const StatusReading& reading) { applyStatus(reading); });
}

AppModel::StatusReading AppModel::readStatus() const {
    // Called from the background, so it only returns what it read; the fields that observers see
    // are changed in applyStatus. readability_ must not be null here.
    return {helper_.status(), FullDiskAccess::isGranted(*readability_)};
}

void AppModel::applyStatus(const StatusReading& reading) {
    setHelperStatus(reading.helper);
    setHasFullDiskAccess(reading.fullDiskAccess);
    // Sent after both fields are stored, and also when neither changed, so a listener can tell
    // that a reading has ended.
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
    // An empty callback turns the call into a no-op.
    if (openNetworkSettings_) openNetworkSettings_();
}

QString AppModel::languageRaw() const {
    return rawText(language_);
}

void AppModel::setLanguageRaw(const QString& raw) {
    // Text that matches no language is dropped, leaving both the field and the stored setting as
    // they were.
    if (const auto value = fromRaw<AppLanguage>(raw.toStdString())) setLanguage(*value);
}

QString AppModel::themeRaw() const {
    return rawText(theme_);
}

void AppModel::setThemeRaw(const QString& raw) {
    if (const auto value = fromRaw<AppTheme>(raw.toStdString())) setTheme(*value);
}

} // namespace sorvane
