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
#include "core/PathValidator.hpp"
#include "platform/qt/DesktopNotifications.hpp"
#include "platform/qt/FolderPhotoLibrary.hpp"
#include "platform/qt/PackageKitRemover.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(rulesLog, "rules")
Q_LOGGING_CATEGORY(storesLog, "stores")

constexpr std::int64_t activityLogMaxBytes = 5'000'000;
constexpr std::int64_t scoreHistoryLimit = 500;

// A photo goes to the Trash only past the same path checks as every other removal, inside the pictures
// folder.
std::expected<void, std::string> trashPhoto(const Trashing& trasher, const std::string& home,
                                            const std::string& pictures, const std::string& path) {
    auto policy = PathPolicy::forHome(home);
    auto root = CanonicalPath::parse(pictures);
    if (!policy || !root) return std::unexpected(std::string("no path policy for this home folder"));
    policy->allowedRoots = {std::move(*root)};
    const PathValidator validator(nullptr, std::move(*policy));
    const auto validated = validator.validate(path);
    if (!validated) return std::unexpected(validated.error().description());
    if (auto trashed = trasher.trash(*validated); !trashed)
        return std::unexpected(trashed.error().description);
    return {};
}

// The data folder in the XDG data home, with what an earlier build wrote under "~/Library" moved into
// it on the first start. Inert mode writes nothing, so it reads the folder as it is.
std::filesystem::path dataFolder(const std::string& home, const std::string& dataHome, bool inert) {
    XdgHomes homes = XdgHomes::under(home);
    if (!dataHome.empty()) homes.data = dataHome;
    auto folder = SupportDirectory::url(homes);
    if (inert) return folder;
    for (const std::string& kept : SupportDirectory::moveLegacyFolder(home, folder).kept)
        qCWarning(storesLog).noquote() << "left in ~/Library/Application Support/Sorvane:"
                                       << QString::fromStdString(kept);
    return folder;
}

} // namespace

AppModel::Services AppModel::defaultServices(HelperConnecting& helper, SettingsStore& settings,
                                             QStringList arguments) {
    const auto executable = InstallLocation::runningExecutable();
    const std::string home = qEnvironmentVariable("HOME").toStdString();
    return Services{
        .home = home,
        .dataHome = XdgHomes::fromEnvironment(home).data,
        .helper = helper,
        .settings = settings,
        .arguments = std::move(arguments),
        .makeLocalizer =
            [](AppLanguage language) { return Localizer(language, Localizer::systemPreferredLanguages()); },
        .openNetworkSettings = &sorvane::openNetworkSettings,
        .loginItem = XdgAutostartLoginItem::forCurrentUser(executable.value_or(std::filesystem::path())),
        .installedCopy =
            executable && InstallLocation::isInstalled(*executable, InstallLocation::installedExecutables()),
        .loadRules = [](std::string_view home,
                        const RuleReport& report) { return RuleSet::loadForApplication(home, report); },
        .healthReaders =
            HealthModel::systemReaders([&helper] { return HealthModel::helperDriveLog(helper); }),
        .packageRemover = std::make_shared<PackageKitRemover>(),
    };
}

AppModel::AppModel(Services services, QObject* parent)
    : QObject(parent), home_(std::move(services.home)), helper_(services.helper),
      settings_(services.settings),
      ignoreStore_(dataFolder(home_, services.dataHome, services.arguments.contains(QStringLiteral("-snapshot")))),
      activityLog_(ignoreStore_.file.parent_path(), activityLogMaxBytes),
      scoreHistory_(ignoreStore_.file.parent_path(), scoreHistoryLimit),
      inertMode_(services.arguments.contains(QStringLiteral("-snapshot"))),
      makeLocalizer_(std::move(services.makeLocalizer)), readability_(std::move(services.readability)),
      openNetworkSettings_(std::move(services.openNetworkSettings)),
      loginItem_(std::move(services.loginItem)), installedCopy_(services.installedCopy),
      trasher_(std::move(services.trasher)), commandRunner_(std::move(services.commandRunner)),
      packageRemover_(std::move(services.packageRemover)) {
    openAtLogin_ = loginItem_->isEnabled();
    healthReaders_ = std::move(services.healthReaders);
    startupSources_ = std::move(services.startupSources);
    notifier_ = services.notifier ? std::move(services.notifier) : std::make_shared<DesktopNotifications>();
    createFeatureModels(services.loadRules, std::move(services.runningApps), std::move(services.monitorSources),
                        std::move(services.applications), std::move(services.now));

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
                                   std::optional<AppInventory> applications, CheckupModel::Clock now) {
    monitor_ = std::make_unique<MonitorModel>(helper_, settings_.store(), inertMode_, std::move(monitorSources));
    startup_ = std::make_unique<StartupModel>(home_, helper_, activityLog_, inertMode_, startupSources_(home_));
    {
        AppInventory inventory = applications ? std::move(*applications) : AppInventory(home_);
        auto vendor = VendorUninstaller::standard(inventory.desktopEntries ? inventory.desktopEntries->applicationFolders()
                                                                           : std::vector<std::string>{});
        uninstall_ = std::make_unique<UninstallModel>(home_, std::move(inventory), std::move(vendor), runningApps);
    }
    health_ = std::make_unique<HealthModel>(settings_.store(), inertMode_, std::move(healthReaders_));
    space_ = std::make_unique<SpaceMapModel>(home_);

    // Without rules the junk and privacy scans find nothing, which alone would hide a broken installation.
    rules_ = loadRules(home_, [](const std::string& line) {
        qCWarning(rulesLog).noquote() << QString::fromStdString(line);
    });
    // Photos are files of the Pictures folder, so removing one sends it to the Trash.
    const std::string pictures = FolderPhotoLibrary::picturesFolder(home_);
    auto photos = std::make_shared<FolderPhotoLibrary>(
        pictures, [trasher = trasher_, home = home_, pictures](const std::string& path) {
            return trashPhoto(*trasher, home, pictures, path);
        });
    privacy_ = std::make_unique<PrivacyModel>(home_, rules_, runningApps, inertMode_);
    duplicates_ = std::make_unique<DuplicatesModel>(home_, activityLog_, inertMode_, std::move(photos));

    junk_ = std::make_unique<JunkModel>(home_, rules_, std::move(runningApps));
    checkup_ = std::make_unique<CheckupModel>(*health_, *monitor_, settings_.store(), scoreHistory_, inertMode_,
                                              *notifier_, std::move(now));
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
    connect(startup_.get(), &StartupModel::activityLogged, this, &AppModel::activityLogged);
    health_->setShowError(services.showError);
    duplicates_->setIsDryRun(services.isDryRun);
    duplicates_->setExecute(services.execute);
    duplicates_->setOnCleanupDone(services.onCleanupDone);
    duplicates_->setShowError(services.showError);
    uninstall_->setExecute(services.execute);
    uninstall_->setOnCleanupDone(services.onCleanupDone);
    uninstall_->setShowError(services.showError);
    uninstall_->setLauncher(commandRunner_);
    uninstall_->setPackageRemover(packageRemover_);

    space_->setServices(SpaceMapModel::Services{
        .hasFullDiskAccess = services.hasFullDiskAccess,
        .execute = services.execute,
        .onCleanupDone = services.onSpaceMapCleanupDone,
    });

    privacy_->setIgnoredPaths(services.ignoredPaths);
    privacy_->setExecute(services.execute);

    // Until the checkup exists, its progress closure keeps the junk model's own answer.
    const QPointer<SpaceMapModel> space(space_.get());
    junk_->setServices(JunkModel::Services{
        .ignoredPaths = services.ignoredPaths,
        .isDryRun = services.isDryRun,
        .isTrashFirst = services.isTrashFirst,
        .systemCleaningAllowed = services.isHelperEnabled,
        .addToIgnore = services.addToIgnore,
        .execute = services.execute,
        .onCleanupDone = services.onCleanupDoneUsingTrash,
        .invalidateSpace =
            [space] {
                if (space) space->clearCache();
            },
        .onScanProgress = [checkup = QPointer<CheckupModel>(checkup_.get())](double fraction) {
            if (checkup) checkup->setJunkFraction(fraction);
        },
    });
    wireCheckup(services);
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
