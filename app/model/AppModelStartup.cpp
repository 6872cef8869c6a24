// The application model's start-up: its services, stores, settings and feature models, in the order
// each needs the ones before it.

#include <expected>
#include <memory>
#include <utility>

#include <QLoggingCategory>

#include "app/model/AppModel.hpp"
#include "app/model/FeatureServices.hpp"
#include "app/shell/InstallLocation.hpp"
#include "app/settings/SettingsPanes.hpp"
#include "app/model/XdgAutostartLoginItem.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "platform/qt/FolderPhotoLibrary.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(rulesLog, "rules")
Q_LOGGING_CATEGORY(storesLog, "stores")

constexpr std::int64_t activityLogMaxBytes = 5'000'000;
constexpr std::int64_t scoreHistoryLimit = 500;

} // namespace

AppModel::Services AppModel::defaultServices(HelperConnecting& helper, SettingsStore& settings,
                                             QStringList arguments) {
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
        .loadRules = [](std::string_view home,
                        const RuleReport& report) { return RuleSet::loadForApplication(home, report); },
    };
}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent), home_(std::move(services.home)), helper_(services.helper),
      settings_(services.settings), ignoreStore_(SupportDirectory::url(home_)),
      activityLog_(SupportDirectory::url(home_), activityLogMaxBytes),
      scoreHistory_(SupportDirectory::url(home_), scoreHistoryLimit),
      inertMode_(services.arguments.contains(QStringLiteral("-snapshot"))),
      makeLocalizer_(std::move(services.makeLocalizer)), readability_(std::move(services.readability)),
      openNetworkSettings_(std::move(services.openNetworkSettings)),
      loginItem_(std::move(services.loginItem)), installedCopy_(services.installedCopy),
      openLoginItems_(std::move(services.openLoginItems)), trasher_(std::move(services.trasher)),
      commandRunner_(std::move(services.commandRunner)) {
    openAtLogin_ = loginItem_->isEnabled();
    healthReaders_ = std::move(services.healthReaders);
    startupSources_ = std::move(services.startupSources);
    createFeatureModels(services.loadRules, std::move(services.runningApps), std::move(services.monitorSources),
                        std::move(services.applications));

    // Read once; nothing is written back until the user changes a setting.
    language_ = settings_.language();
    t_ = makeLocalizer_(language_);
    theme_ = settings_.theme();
    trashFirst_ = settings_.trashFirst();
    dryRun_ = settings_.dryRun();
    menuBarEnabled_ = settings_.menuBarEnabled();

    setIgnored(readIgnoreList());
    wireFeatureModels();
    refreshStatus();
}

// The feature models come in this order, each given what it needs of the ones before it: monitor,
// startup, uninstall, health, space map, then the rules, then privacy, duplicates and junk (which scan
// with the rules), and last the checkup, which runs the others.
void AppModel::createFeatureModels(const RuleLoader& loadRules,
                                   std::shared_ptr<const RunningAppsProviding> runningApps,
                                   MonitorModel::Sources monitorSources,
                                   std::optional<AppInventory> applications) {
    monitor_ = std::make_unique<MonitorModel>(helper_, settings_.store(), inertMode_, std::move(monitorSources));
    startup_ = std::make_unique<StartupModel>(home_, helper_, activityLog_, inertMode_, startupSources_(home_));
    {
        AppInventory inventory = applications ? std::move(*applications) : AppInventory(home_);
        auto vendor = VendorUninstaller::standard(inventory.desktopEntries ? inventory.desktopEntries->applicationFolders()
                                                                           : std::vector<std::string>{});
        uninstall_ = std::make_unique<UninstallModel>(home_, std::move(inventory), std::move(vendor), runningApps);
    }
    health_ = std::make_unique<HealthModel>(settings_.store(), inertMode_, std::move(healthReaders_));

    // Without rules the junk and privacy scans find nothing, which alone would hide a broken installation.
    rules_ = loadRules(home_, [](const std::string& line) {
        qCWarning(rulesLog).noquote() << QString::fromStdString(line);
    });
    // Photos are files of the Pictures folder, so removing one sends it to the Trash.
    auto photos = std::make_shared<FolderPhotoLibrary>(
        FolderPhotoLibrary::picturesFolder(home_),
        [trasher = trasher_](const std::string& path) -> std::expected<void, std::string> {
            if (auto trashed = trasher->trash(path); !trashed) return std::unexpected(trashed.error().description);
            return {};
        });
    duplicates_ = std::make_unique<DuplicatesModel>(home_, activityLog_, inertMode_, std::move(photos));

    junk_ = std::make_unique<JunkModel>(home_, rules_, std::move(runningApps));
}

// Each model's services hold this model weakly and give the placeholder answer once it is gone.
void AppModel::wireFeatureModels() {
    const FeatureServices services = makeFeatureServices(*this);
    monitor_->setIsDryRun(services.isDryRun);
    monitor_->setShowError(services.showError);
    startup_->setIsHelperEnabled(services.isHelperEnabled);
    startup_->setIsDryRun(services.isDryRun);
    startup_->setShowError(services.showError);
    startup_->setExecute(services.execute);
    health_->setShowError(services.showError);
    duplicates_->setIsDryRun(services.isDryRun);
    duplicates_->setExecute(services.execute);
    duplicates_->setOnCleanupDone(services.onCleanupDone);
    duplicates_->setShowError(services.showError);
    uninstall_->setExecute(services.execute);
    uninstall_->setOnCleanupDone(services.onCleanupDone);
    uninstall_->setShowError(services.showError);

    // Until the space map and the checkup exist, their two closures keep the junk model's own answers.
    junk_->setServices(JunkModel::Services{
        .ignoredPaths = services.ignoredPaths,
        .isDryRun = services.isDryRun,
        .isTrashFirst = services.isTrashFirst,
        .systemCleaningAllowed = services.isHelperEnabled,
        .addToIgnore = services.addToIgnore,
        .execute = services.execute,
        .onCleanupDone = services.onCleanupDoneUsingTrash,
    });
}

MonitorModel::BackgroundAction AppModel::monitorTickAction() {
    return [self = QPointer<AppModel>(this)] {
        if (!self || !self->backgroundTick_) return QtFuture::makeReadyFuture();
        return self->backgroundTick_();
    };
}

IgnoreList AppModel::readIgnoreList() const {
    auto list = ignoreStore_.read();
    if (list) return *std::move(list);
    // The scans then skip nothing the user asked them to leave alone; say why.
    qCWarning(storesLog).noquote() << QString::fromStdString(list.error());
    return {};
}

} // namespace sorvane
