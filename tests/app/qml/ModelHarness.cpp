/*
 * Builds application models for the QML tests and gives those tests a way to steer and inspect
 * them. Each newModel call bundles temporary folders, a settings store, a stub helper, a login
 * item and the model into one Fixture and appends it to a list. The other calls go through
 * current(), which picks the last entry, so newModel has to come first. Earlier fixtures stay in
 * the list until the harness goes, which keeps the model pointers already given to QML valid.
 */
#include "ModelHarness.hpp"

#include <unistd.h>

#include <QDir>
#include <QQmlEngine>

#include "cleanup/FreedesktopTrash.hpp"
#include "core/IsoDate.hpp"
#include "localization/LocalizationBundle.hpp"

namespace sorvane::testing {

void InstantHelper::setStatus(HelperStatus status) {
    std::scoped_lock lock(mutex_);
    status_ = std::move(status);
}

HelperStatus InstantHelper::status() {
    std::scoped_lock lock(mutex_);
    return status_;
}

// Overwrites whatever setStatus put there before. A test that wants "requiresApproval" after a
// registration must set it once this call has been made.
std::expected<void, ServiceError> InstantHelper::registerHelper() {
    std::scoped_lock lock(mutex_);
    calls_.append(QStringLiteral("register"));
    status_ = HelperStatus::enabled();
    return {};
}

std::expected<void, ServiceError> InstantHelper::unregisterHelper() {
    std::scoped_lock lock(mutex_);
    calls_.append(QStringLiteral("unregister"));
    status_ = HelperStatus::notInstalled();
    return {};
}

// Fails whatever status_ holds, even after registerHelper has made it enabled.
std::expected<HelperResponse, HelperClientError> InstantHelper::send(const HelperRequest&) {
    return std::unexpected(HelperClientError::notEnabled());
}

QStringList InstantHelper::calls() {
    std::scoped_lock lock(mutex_);
    return calls_;
}

// Member order matters. The settings path is built from config, so config comes first, and the
// model is declared last so that it is destroyed before the helper and folders it works with.
struct ModelHarness::Fixture {
    QTemporaryDir home;
    QTemporaryDir config;
    JsonSettingsStore settings{QDir(config.path()).filePath(QStringLiteral("Sorvane.json"))};
    InstantHelper helper;
    std::shared_ptr<XdgAutostartLoginItem> loginItem = std::make_shared<XdgAutostartLoginItem>(
        QDir(config.path()).filePath(QStringLiteral("autostart")).toStdString(), "com.sorvane.Sorvane",
        "/usr/bin/Sorvane");
    std::unique_ptr<AppModel> model;
};

ModelHarness::ModelHarness(QString localization, QObject* parent)
    : QObject(parent), localization_(std::move(localization)) {}

ModelHarness::~ModelHarness() = default;

AppModel* ModelHarness::newModel() {
    // Held by pointer so that the fixture keeps its address when the list grows; the model's
    // services refer to the helper inside it.
    auto fixture = std::make_unique<Fixture>();
    Fixture& f = *fixture;
    // The localizer callback takes its own copy of the bundle, since it outlives this function.
    const LocalizationBundle bundle(localization_);
    f.model = std::make_unique<AppModel>(AppModel::Services{
        .home = f.home.path().toStdString(),
        .dataHome = {},
        .helper = f.helper,
        .settings = f.settings,
        .arguments = {},
        .makeLocalizer = [bundle](AppLanguage language) { return Localizer(language, {QStringLiteral("en")}, bundle); },
        .openNetworkSettings = [] {},
        .loginItem = f.loginItem,
        .installedCopy = true,
        // The screens under test clean nothing; no rules keep the start quick.
        .loadRules = [](std::string_view, const AppModel::RuleReport&) { return RuleSet{}; },
        .trasher = std::make_shared<FreedesktopTrash>(
            QDir(f.home.path()).filePath(QStringLiteral(".local/share")).toStdString(), ::geteuid()),
    });
    // The harness keeps it; QML must not collect it.
    QQmlEngine::setObjectOwnership(f.model.get(), QQmlEngine::CppOwnership);
    // Added only once the model is built, so a constructor that throws leaves the former fixture
    // current.
    fixtures_.push_back(std::move(fixture));
    return f.model.get();
}

// Needs at least one fixture: back() on an empty vector is undefined behaviour.
ModelHarness::Fixture& ModelHarness::current() const {
    return *fixtures_.back();
}

// Text that matches no branch, a misspelling included, sets notInstalled. The message counts only
// for "unavailable" and "unsupported".
void ModelHarness::setHelperStatus(const QString& kind, const QString& message) {
    if (kind == u"requiresApproval") current().helper.setStatus(HelperStatus::requiresApproval());
    else if (kind == u"enabled") current().helper.setStatus(HelperStatus::enabled());
    else if (kind == u"unavailable") current().helper.setStatus(HelperStatus::unavailable(message.toStdString()));
    else if (kind == u"unsupported") current().helper.setStatus(HelperStatus::unsupported(message.toStdString()));
    else current().helper.setStatus(HelperStatus::notInstalled());
}

QStringList ModelHarness::helperCalls() {
    return current().helper.calls();
}

QVariant ModelHarness::storedSetting(const QString& key) const {
    const JsonSettingsStore reread(current().settings.fileName());
    return reread.value(key);
}

QString ModelHarness::home() const {
    return current().home.path();
}

void ModelHarness::writeIgnored(const QStringList& paths) {
    IgnoreList list;
    for (const QString& path : paths) list.insert(path.toStdString());
    (void)current().model->ignoreStore().save(list);
    // The list was written through the store, so the model is told to read it again.
    current().model->reloadIgnored();
}

QStringList ModelHarness::ignoredOnDisk() const {
    QStringList paths;
    for (const std::string& path : current().model->ignoreStore().load()) paths.append(QString::fromStdString(path));
    return paths;
}

// The entry's date is fixed, so what the log shows does not depend on when the test runs.
void ModelHarness::appendLog(const QString& kind, int removed, qint64 bytes, int skipped, bool dryRun) {
    (void)current().model->activityLog().append(ActivityLog::Entry{
        .date = *parseIsoDate("2024-01-05T15:04:00Z"),
        .kind = kind.toStdString(),
        .removedItems = removed,
        .freedBytes = bytes,
        .skippedItems = skipped,
        .dryRun = dryRun,
        .detail = std::nullopt,
    });
}

bool ModelHarness::loginItemEnabled() const {
    return current().loginItem->isEnabled();
}

} // namespace sorvane::testing
