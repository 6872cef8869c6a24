#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QDateTime>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "app/checkup/CheckupModel.hpp"
#include "app/model/AlertAction.hpp"
#include "app/model/Background.hpp"
#include "app/shell/AppSection.hpp"
#include "app/shell/TrayHost.hpp"
#include "app/model/AppTheme.hpp"
#include "app/model/CleanupReport.hpp"
#include "app/model/CleanupQueue.hpp"
#include "app/model/FeatureServices.hpp"
#include "app/diskclean/DuplicatesModel.hpp"
#include "app/checkup/HealthModel.hpp"
#include "app/diskclean/JunkModel.hpp"
#include "app/diskclean/SpaceMapModel.hpp"
#include "app/apps/UninstallModel.hpp"
#include "app/privacy/PrivacyModel.hpp"
#include "app/model/LoginItemService.hpp"
#include "app/monitor/MonitorModel.hpp"
#include "app/model/Settings.hpp"
#include "app/apps/StartupModel.hpp"
#include "app/model/SettingsStore.hpp"
#include "app/model/TuneUpTask.hpp"
#include "app/kit/TransientNotice.hpp"
#include "cleanup/ActivityLog.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "cleanup/IgnoreStore.hpp"
#include "cleanup/LargeFileRules.hpp"
#include "cleanup/MoveResult.hpp"
#include "cleanup/ProcessRunning.hpp"
#include "cleanup/PackageRemoving.hpp"
#include "cleanup/RealProcessRunner.hpp"
#include "cleanup/ScoreHistory.hpp"
#include "cleanup/Trashing.hpp"
#include "core/CancelFlag.hpp"
#include "core/ScanPhase.hpp"
#include "core/ScanRun.hpp"
#include "helperclient/HelperConnecting.hpp"
#include "helperclient/HelperStatus.hpp"
#include "localization/AppLanguage.hpp"
#include "localization/Localizer.hpp"
#include "platform/ProcRunningApps.hpp"
#include "platform/qt/Notifying.hpp"
#include "rules/RuleSet.hpp"
#include "scanning/LargeFile.hpp"
#include "scanning/ReadabilityChecking.hpp"

namespace sorvane {

// What an administrator runs to allow a helper whose service has been masked.
QString helperApprovalCommand();

// The root model of the application: the user's settings, the text lookup, the data stores, the helper's
// and Full Disk Access status and the error alert. Lives on the main thread for the whole program.
//
// Setters store an equal value without notifying; the settings are written to the store and their side
// effects (a new localizer, the appearance) run on every write, equal or not.
class AppModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the one application model.")
    Q_PROPERTY(QString language READ languageRaw WRITE setLanguageRaw NOTIFY languageChanged)
    Q_PROPERTY(sorvane::Localizer t READ t NOTIFY tChanged)
    Q_PROPERTY(QString theme READ themeRaw WRITE setThemeRaw NOTIFY themeChanged)
    Q_PROPERTY(bool trashFirst READ trashFirst WRITE setTrashFirst NOTIFY trashFirstChanged)
    Q_PROPERTY(bool dryRun READ dryRun WRITE setDryRun NOTIFY dryRunChanged)
    Q_PROPERTY(bool menuBarEnabled READ menuBarEnabled WRITE setMenuBarEnabled NOTIFY menuBarEnabledChanged)
    // Why the menu-bar extra cannot be shown on this desktop; empty while it can, or while no answer came.
    Q_PROPERTY(QString menuBarUnavailableReason READ menuBarUnavailableReason NOTIFY menuBarAvailabilityChanged)
    Q_PROPERTY(bool inertMode READ inertMode CONSTANT)
    Q_PROPERTY(bool helperEnabled READ helperEnabled NOTIFY helperStatusChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    Q_PROPERTY(QStringList ignoredPaths READ ignoredPaths NOTIFY ignoredChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorText NOTIFY errorMessageChanged)
    // Helper set-up and login item.
    Q_PROPERTY(bool openAtLogin READ openAtLogin WRITE setOpenAtLogin NOTIFY openAtLoginChanged)
    // Tune-up tasks: raw task text to raw phase; a task that has not run since the start is absent.
    Q_PROPERTY(QVariantMap taskState READ taskStateMap NOTIFY taskStateChanged)
    // Feature models.
    Q_PROPERTY(sorvane::MonitorModel* monitor READ monitor CONSTANT)
    Q_PROPERTY(sorvane::HealthModel* health READ health CONSTANT)
    Q_PROPERTY(sorvane::StartupModel* startup READ startup CONSTANT)
    Q_PROPERTY(sorvane::DuplicatesModel* duplicates READ duplicates CONSTANT)
    Q_PROPERTY(sorvane::JunkModel* junk READ junk CONSTANT)
    Q_PROPERTY(sorvane::SpaceMapModel* space READ space CONSTANT)
    Q_PROPERTY(sorvane::UninstallModel* uninstall READ uninstall CONSTANT)
    Q_PROPERTY(sorvane::CheckupModel* checkup READ checkup CONSTANT)
    Q_PROPERTY(sorvane::PrivacyModel* privacy READ privacy CONSTANT)
    // Clean-ups and large files.
    Q_PROPERTY(bool lastCleanupUsedTrash READ lastCleanupUsedTrash NOTIFY lastCleanupUsedTrashChanged)
    Q_PROPERTY(qint64 largeFileMinimum READ largeFileMinimum WRITE setLargeFileMinimum NOTIFY
                   largeFileMinimumChanged)
    Q_PROPERTY(int largeFileAgeYears READ largeFileAgeYears WRITE setLargeFileAgeYears NOTIFY
                   largeFileAgeYearsChanged)
    Q_PROPERTY(sorvane::TransientNotice* largeFilesCancelled READ largeFilesCancelled CONSTANT)
    Q_PROPERTY(sorvane::TransientNotice* largeFilesMoved READ largeFilesMoved CONSTANT)
    Q_PROPERTY(QString largeFilesMoveNotice READ largeFilesMoveNotice NOTIFY largeFilesMoveNoticeChanged)
    Q_PROPERTY(bool isMovingLargeFiles READ isMovingLargeFiles NOTIFY isMovingLargeFilesChanged)

public:
    // Takes the rule loader's one line on why the rules are disabled.
    using RuleReport = std::function<void(const std::string&)>;
    // The rules validated for the home folder, or the empty set after reporting why.
    using RuleLoader = std::function<RuleSet(std::string_view home, const RuleReport& report)>;

    // What the model is built from; tests pass a temporary home, a settings file and fakes.
    struct Services {
        std::string home;
        // The XDG data home, which holds the data folder; empty means "~/.local/share" under `home`.
        std::string dataHome;
        // Both must outlive the model.
        HelperConnecting& helper;
        SettingsStore& settings;
        // The program's arguments; "-snapshot" among them starts inert mode.
        QStringList arguments;
        // Builds the text lookup for a language, with the desktop's preferred languages.
        std::function<Localizer(AppLanguage)> makeLocalizer;
        std::shared_ptr<const ReadabilityChecking> readability = std::make_shared<RealReadabilityChecker>();
        std::function<void()> openNetworkSettings;

        // Helper set-up and login item.
        std::shared_ptr<LoginItemService> loginItem;
        // Only the installed copy may switch the helper on: the helper admits no other client.
        bool installedCopy = false;

        // Start-up.
        RuleLoader loadRules;
        // Where trash-mode clean-up items go; shared by every clean-up, which run one at a time.
        std::shared_ptr<const Trashing> trasher = std::make_shared<FreedesktopTrash>();

        // The health model's drive, battery and Wi-Fi readers.
        HealthModel::Readers healthReaders = HealthModel::systemReaders();
        // Junk: which applications run when a junk scan begins or a clean is planned.
        std::shared_ptr<const RunningAppsProviding> runningApps = std::make_shared<ProcRunningApps>();
        // Where the monitor reads the machine, and its timers.
        MonitorModel::Sources monitorSources = MonitorModel::Sources::system();
        // The uninstaller's applications; none means the machine's own places for the home folder.
        std::optional<AppInventory> applications{};
        // Runs the package manager's uninstall of a Flatpak. A polkit prompt may wait for the user; a
        // command that hangs past ten minutes is killed and reported as failed.
        std::shared_ptr<const ProcessRunning> commandRunner =
            std::make_shared<RealProcessRunner>(std::chrono::minutes(10));
        // Removes the Debian packages of packaged applications; none leaves them to the terminal command
        // their rows show.
        std::shared_ptr<const PackageRemoving> packageRemover{};
        // The startup items' and extensions' folders and tools for the home folder.
        std::function<StartupModel::Sources(const std::string& home)> startupSources = &StartupModel::systemSources;
        // Where the background checks post their notifications; the desktop's server when none is given.
        std::shared_ptr<Notifying> notifier = nullptr;
        // The checkup's clock.
        CheckupModel::Clock now = &std::chrono::system_clock::now;
    };

    // The program's services: the user's home, localizer from the shipped tables, the real probe and
    // settings program.
    static Services defaultServices(HelperConnecting& helper, SettingsStore& settings, QStringList arguments);

    explicit AppModel(Services services, QObject* parent = nullptr);
    ~AppModel() override;
    Q_DISABLE_COPY_MOVE(AppModel)

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] HelperConnecting& helper() const { return helper_; }
    [[nodiscard]] const IgnoreStore& ignoreStore() const { return ignoreStore_; }
    [[nodiscard]] const ActivityLog& activityLog() const { return activityLog_; }
    [[nodiscard]] const ScoreHistory& scoreHistory() const { return scoreHistory_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }
    [[nodiscard]] const RuleSet& rules() const { return rules_; }
    [[nodiscard]] MonitorModel* monitor() const { return monitor_.get(); }
    [[nodiscard]] HealthModel* health() const { return health_.get(); }
    [[nodiscard]] StartupModel* startup() const { return startup_.get(); }
    [[nodiscard]] DuplicatesModel* duplicates() const { return duplicates_.get(); }
    [[nodiscard]] JunkModel* junk() const { return junk_.get(); }
    [[nodiscard]] SpaceMapModel* space() const { return space_.get(); }
    [[nodiscard]] UninstallModel* uninstall() const { return uninstall_.get(); }
    [[nodiscard]] CheckupModel* checkup() const { return checkup_.get(); }
    [[nodiscard]] PrivacyModel* privacy() const { return privacy_.get(); }

    [[nodiscard]] AppLanguage language() const { return language_; }
    void setLanguage(AppLanguage value);
    [[nodiscard]] const Localizer& t() const { return t_; }
    [[nodiscard]] AppTheme theme() const { return theme_; }
    void setTheme(AppTheme value);
    [[nodiscard]] bool trashFirst() const { return trashFirst_; }
    void setTrashFirst(bool value);
    [[nodiscard]] bool dryRun() const { return dryRun_; }
    void setDryRun(bool value);
    [[nodiscard]] bool menuBarEnabled() const { return menuBarEnabled_; }
    void setMenuBarEnabled(bool value);
    [[nodiscard]] TrayHost trayHost() const { return trayHost_; }
    void setTrayHost(TrayHost value);
    [[nodiscard]] QString menuBarUnavailableReason() const;

    [[nodiscard]] const HelperStatus& helperStatus() const { return helperStatus_; }
    void setHelperStatus(const HelperStatus& value);
    [[nodiscard]] bool helperEnabled() const { return helperStatus_.isEnabled(); }
    // What every screen says of a step that needs the helper while it is off: turn it on in Settings, or,
    // where it cannot run at all, that this system cannot run it.
    [[nodiscard]] QString helperNeededText() const;
    // Why the helper turned this program away at the last launch check; none when it did not. Notifies
    // as `helperStatusChanged`.
    [[nodiscard]] const std::optional<ClientRefusal>& helperRefusal() const { return helperRefusal_; }
    void setHelperRefusal(const std::optional<ClientRefusal>& value);
    // What the person can do about that refusal, in words; empty without one.
    [[nodiscard]] QString helperRefusalText() const;
    [[nodiscard]] bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    void setHasFullDiskAccess(bool value);

    [[nodiscard]] const IgnoreList& ignored() const { return ignored_; }
    void setIgnored(const IgnoreList& value);
    [[nodiscard]] QStringList ignoredPaths() const;
    // Adds the path to the ignore list and reloads it; a failed save shows only in the reloaded set.
    Q_INVOKABLE void addToIgnore(const QString& path);
    // Re-reads the ignore list, as after the ignored-items sheet removed a path.
    Q_INVOKABLE void reloadIgnored();

    [[nodiscard]] const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(const std::optional<QString>& value);
    [[nodiscard]] const std::optional<AlertAction>& errorAction() const { return errorAction_; }
    void setErrorAction(const std::optional<AlertAction>& value);
    [[nodiscard]] bool hasError() const { return errorMessage_.has_value(); }
    [[nodiscard]] QString errorText() const { return errorMessage_.value_or(QString()); }

    // Shows the alert with the key's text; the action is set first, so whoever reacts to the message
    // sees the matching action. "error.helperNeeded" follows `helperNeededText`, with no way to Settings
    // where they could not help.
    void showError(const QString& key, std::optional<AlertAction> action = std::nullopt);
    // The alert for a helper an administrator has masked, with the command that allows it.
    void showHelperApproval();

    // Re-reads the helper's status and the Full Disk Access probe. The helper may block, so both are read
    // on a worker thread and stored back here; `statusRefreshed` follows.
    Q_INVOKABLE void refreshStatus();

    // Asks the window to take the appearance of `theme`; also done after every write of `theme`.
    Q_INVOKABLE void applyTheme();
    Q_INVOKABLE [[nodiscard]] QString formatCount(qint64 count) const;
    Q_INVOKABLE [[nodiscard]] QString relativeDate(const QDateTime& date) const;
    Q_INVOKABLE [[nodiscard]] QString skipReasonText(const QString& reason) const;
    // Linux has no Full Disk Access permission to grant, so there is no pane to open.
    Q_INVOKABLE void openFullDiskAccessSettings() {}
    Q_INVOKABLE void openWiFiSettings();

    // ---- Helper set-up and login item ----
    // The helper's launch check. Only an installed copy outside inert mode with an enabled helper asks
    // anything: a helper that does not answer is repaired, and a repair that needs approval or does not
    // bring it back is shown; a helper that turns this program away is not repaired, and why is shown.
    // Finishes when the check is over.
    Q_INVOKABLE QFuture<void> start();
    // The monitor loop's background action: holds this model weakly and waits for the background tick set
    // here (the checkup's: alerts, first launch, a due checkup); finished at once without one or once the
    // model is gone.
    [[nodiscard]] MonitorModel::BackgroundAction monitorTickAction();
    void setBackgroundTick(MonitorModel::BackgroundAction tick) { backgroundTick_ = std::move(tick); }
    // Registers or removes the helper, then re-reads the status; failures become the error alert. Does
    // nothing in inert mode.
    Q_INVOKABLE QFuture<void> setHelperEnabled(bool enabled);
    [[nodiscard]] bool openAtLogin() const { return openAtLogin_; }
    // Asks the desktop to start the application at login or not, then shows what the desktop reports,
    // which need not be what was asked. Does nothing in inert mode.
    void setOpenAtLogin(bool enabled);
    // The desktop has no login-items pane to open; the startup-items screen is where the entries that start
    // at login are looked after.
    Q_INVOKABLE void openLoginItemsSettings();

    // ---- Tune-up tasks ----
    // Runs one maintenance task through the helper. Nothing happens in inert mode; a dry run marks it done
    // without asking the helper; without an enabled helper the alert says the helper is needed. A task
    // that fails, also by a command ending with a non-zero status, goes back to idle with the alert.
    QFuture<void> runTuneUp(TuneUpTask task);
    [[nodiscard]] const std::map<TuneUpTask, ScanPhase>& taskState() const { return taskState_; }
    [[nodiscard]] QVariantMap taskStateMap() const;

    // For QML, where enumerations travel as their raw texts.
    [[nodiscard]] QString languageRaw() const;
    void setLanguageRaw(const QString& raw);
    [[nodiscard]] QString themeRaw() const;
    void setThemeRaw(const QString& raw);

    // ---- Clean-ups and large files (AppModelCleanup.cpp, AppModelLargeFiles.cpp) ----------------------
    // Removes the items in one clean-up. One clean-up runs at a time in the whole application: a call made
    // while one runs waits, in call order, and reads the helper status and dry run only when its turn
    // comes. Dry run and inert mode both only report. The future finishes on this thread with the result,
    // after one activity-log entry was appended with the removal on the worker (a failed append is only
    // logged), so the entry is written even when the model is destroyed first and the future cancelled.
    QFuture<CleanupResult> execute(std::vector<CleanupItem> items, std::string kind,
                                   std::optional<std::string> detail);
    [[nodiscard]] const CleanRun& cleanRun() const { return cleanups_.run(); }
    // Whether a clean-up runs or waits for its turn; quitting waits until none does.
    [[nodiscard]] bool cleaningUp() const;
    // For a quit that cannot wait: the running clean-up stops once its current item is done (a folder it
    // deletes rather than trashes, at the next folder inside), and any later one removes nothing. The rest
    // is skipped as "cancelled"; each still writes its log line, counting what did go.
    void stopCleanups();

    [[nodiscard]] const std::optional<CleanupResult>& lastCleanup() const { return lastCleanup_; }
    void setLastCleanup(const std::optional<CleanupResult>& value);
    [[nodiscard]] bool lastCleanupUsedTrash() const { return lastCleanupUsedTrash_; }
    void setLastCleanupUsedTrash(bool value);
    // What a feature model reports after its clean-up.
    void recordCleanup(const CleanupResult& result, bool usedTrash = true);
    // The same, also kept as the feature's own report under its kind ("junk"); whether anything was
    // removed is what the feature's last `execute` did.
    void recordCleanup(const std::string& feature, const CleanupResult& result, bool usedTrash);
    // The feature's latest clean-up; nothing before its first.
    [[nodiscard]] const CleanupReport* cleanupReport(const std::string& feature) const;

    [[nodiscard]] const ScanRun& largeFilesRun() const { return largeFilesRun_; }
    [[nodiscard]] const std::vector<LargeFile>& largeFiles() const { return largeFiles_; }
    void setLargeFiles(const std::vector<LargeFile>& value);
    [[nodiscard]] const LargeFileRules::PathSet& selectedLargeFiles() const { return selectedLargeFiles_; }
    void setSelectedLargeFiles(const LargeFileRules::PathSet& value);
    [[nodiscard]] qint64 largeFileMinimum() const { return largeFileMinimum_; }
    void setLargeFileMinimum(qint64 value);
    [[nodiscard]] int largeFileAgeYears() const { return largeFileAgeYears_; }
    void setLargeFileAgeYears(int value);
    [[nodiscard]] TransientNotice* largeFilesCancelled() { return &largeFilesCancelled_; }
    [[nodiscard]] TransientNotice* largeFilesMoved() { return &largeFilesMoved_; }
    [[nodiscard]] const QString& largeFilesMoveNotice() const { return largeFilesMoveNotice_; }
    [[nodiscard]] bool isMovingLargeFiles() const { return isMovingLargeFiles_; }

    void sendLargeFilesEvent(ScanMachine::Event event);
    // Scans the home folder with the current minimum; a call while a scan runs waits for that same scan.
    // Finishes once the scan's result is committed, or the old list restored after a cancel.
    Q_INVOKABLE QFuture<void> scanLargeFiles();
    // Both act on the files ticked when they start, and untick those when they end; ticks made meanwhile
    // stay. They finish when the list has been trimmed.
    Q_INVOKABLE QFuture<void> trashSelectedLargeFiles();
    // Copies and verifies the ticked files into the folder, then sends the verified sources to the Trash.
    // In dry run or inert mode nothing is moved and the notice says so.
    Q_INVOKABLE QFuture<void> moveSelectedLargeFiles(const QString& destination);
    // The page's one cancel control: stops whichever of the scan and the move is running.
    Q_INVOKABLE void cancelLargeFiles();
    // "Moved 1.2 GB · 2 files not moved: not enough space, couldn't copy".
    [[nodiscard]] QString moveNoticeText(const std::vector<MoveResult::Record>& records,
                                         std::int64_t movedBytes) const;
    // ---- end of clean-ups and large files ------------------------------------------------------------

    // --- Navigation ---
    // The section the main window shows: the checkup at every launch, never stored.
    Q_PROPERTY(QString section READ sectionRaw WRITE setSectionRaw NOTIFY sectionChanged)
public:
    [[nodiscard]] AppSection section() const { return section_; }
    void setSection(AppSection value);
    [[nodiscard]] QString sectionRaw() const;
    // Texts that name no section are ignored.
    void setSectionRaw(const QString& raw);

signals:
    void sectionChanged();

private:
    AppSection section_ = AppSection::checkup;
    // --- End of navigation ---

signals:
    void languageChanged();
    void tChanged();
    void themeChanged();
    void trashFirstChanged();
    void dryRunChanged();
    void menuBarEnabledChanged();
    void menuBarAvailabilityChanged();
    void helperStatusChanged();
    void hasFullDiskAccessChanged();
    void ignoredChanged();
    void errorMessageChanged();
    void errorActionChanged();
    // The window should take this appearance ("system" follows the desktop).
    void appearanceRequested(sorvane::AppTheme theme);
    void statusRefreshed();
    void openAtLoginChanged();
    void taskStateChanged();

    // Clean-ups and large files.
    void cleanRunChanged();
    void lastCleanupChanged();
    void lastCleanupUsedTrashChanged();
    void cleanupReportsChanged();
    // A clean-up or removal finished and may have written the activity log.
    void activityLogged();
    void largeFilesRunChanged();
    void largeFilesChanged();
    void selectedLargeFilesChanged();
    void largeFileMinimumChanged();
    void largeFileAgeYearsChanged();
    void largeFilesMoveNoticeChanged();
    void isMovingLargeFilesChanged();

private:
    std::string home_;
    HelperConnecting& helper_;
    Settings settings_;
    IgnoreStore ignoreStore_;
    ActivityLog activityLog_;
    ScoreHistory scoreHistory_;
    bool inertMode_ = false;
    std::function<Localizer(AppLanguage)> makeLocalizer_;
    std::shared_ptr<const ReadabilityChecking> readability_;
    std::function<void()> openNetworkSettings_;

    AppLanguage language_ = AppLanguage::system;
    Localizer t_;
    AppTheme theme_ = AppTheme::system;
    bool trashFirst_ = true;
    bool dryRun_ = false;
    bool menuBarEnabled_ = true;
    TrayHost trayHost_ = TrayHost::unknown;
    HelperStatus helperStatus_ = HelperStatus::notInstalled();
    std::optional<ClientRefusal> helperRefusal_;
    bool hasFullDiskAccess_ = false;
    IgnoreList ignored_;
    std::optional<QString> errorMessage_;
    std::optional<AlertAction> errorAction_;

    // What a status refresh reads; safe to take on a worker. Readings are numbered as they begin, so that
    // of two overlapping refreshes the older never overwrites the newer.
    struct StatusReading {
        HelperStatus helper;
        bool fullDiskAccess = false;
        std::uint64_t generation = 0;
    };
    [[nodiscard]] StatusReading readStatus() const;
    void applyStatus(const StatusReading& reading);

    // Runs `work` on a worker and hands its result to `then` on the main thread, unless the model is gone
    // by then.
    template <class Work, class Then> void inBackground(Work work, Then then) {
        runInBackground(workers_, this, std::move(work), std::move(then));
    }

    // ---- Helper set-up and login item ----
    void storeOpenAtLogin(bool value);
    std::shared_ptr<LoginItemService> loginItem_;
    bool installedCopy_ = false;
    bool openAtLogin_ = false;
    MonitorModel::BackgroundAction backgroundTick_;
    // ---- Clean-ups and large files ---------------------------------------------------------------------
    struct LargeFilesScan;
    using CleanupDone = std::function<void(const CleanupResult&)>;
    // `execute` for the model's own operations, which go on where the clean-up ends.
    void executeThen(std::vector<CleanupItem> items, std::string kind, std::optional<std::string> detail,
                     CleanupDone done);
    void runCleanup(const std::vector<CleanupItem>& items, const std::string& kind,
                    const std::optional<std::string>& detail, const CleanupDone& done);
    // Lists the startup items again when a clean-up took away one of theirs, or uninstalled a program.
    void refreshStartupAfter(const std::vector<CleanupItem>& items, const CleanupResult& result,
                             const std::string& kind);
    void finishCleanup(const CleanupResult& result, const std::string& kind, bool dryRun,
                       const CleanupDone& done);
    void beginLargeFilesScan();
    void trashMovedLargeFiles(const MoveResult& moved, const std::vector<LargeFile>& picked,
                              const LargeFileRules::PathSet& selectedAtStart,
                              const std::shared_ptr<QPromise<void>>& promise);
    void unselectLargeFiles(const LargeFileRules::PathSet& paths);
    void setLargeFilesMoveNotice(const QString& value);
    void setIsMovingLargeFiles(bool value);

    std::shared_ptr<const Trashing> trasher_;
    std::shared_ptr<const ProcessRunning> commandRunner_;
    std::shared_ptr<const PackageRemoving> packageRemover_;
    CleanupQueue cleanups_{[this] { emit cleanRunChanged(); }};
    std::shared_ptr<CancelFlag> cleanupsStopped_ = std::make_shared<CancelFlag>();
    std::optional<CleanupResult> lastCleanup_;
    bool lastCleanupUsedTrash_ = true;
    std::map<std::string, CleanupReport, std::less<>> cleanupReports_;
    // By kind: whether the kind's last `execute` only counted.
    std::map<std::string, CleanupReport::Removal, std::less<>> executedRemoval_;
    ScanRun largeFilesRun_;
    std::vector<LargeFile> largeFiles_;
    LargeFileRules::PathSet selectedLargeFiles_;
    qint64 largeFileMinimum_ = 100'000'000;
    int largeFileAgeYears_ = 0;
    TransientNotice largeFilesCancelled_;
    TransientNotice largeFilesMoved_;
    QString largeFilesMoveNotice_;
    bool isMovingLargeFiles_ = false;
    std::shared_ptr<CancelFlag> largeFilesFlag_;
    std::shared_ptr<CancelFlag> largeFilesMoveFlag_;
    std::shared_ptr<LargeFilesScan> runningLargeFilesScan_;
    std::vector<LargeFile> largeFilesPendingResult_;
    std::vector<LargeFile> largeFilesBefore_;
    // ---- end of clean-ups and large files --------------------------------------------------------------

    // ---- Start-up ----
    void createFeatureModels(const RuleLoader& loadRules,
                             std::shared_ptr<const RunningAppsProviding> runningApps,
                             MonitorModel::Sources monitorSources, std::optional<AppInventory> applications,
                             CheckupModel::Clock now);
    void wireFeatureModels();
    // The checkup's sources and the signals that change its findings (AppModelCheckup.cpp).
    void wireCheckup(const FeatureServices& services);
    // The ignore list; a damaged file reads as empty and is logged.
    [[nodiscard]] IgnoreList readIgnoreList() const;
    RuleSet rules_;
    std::unique_ptr<MonitorModel> monitor_;
    std::unique_ptr<StartupModel> startup_;
    std::function<StartupModel::Sources(const std::string& home)> startupSources_; // until the model is made
    std::unique_ptr<UninstallModel> uninstall_;
    std::unique_ptr<HealthModel> health_;
    HealthModel::Readers healthReaders_; // until the model is made
    std::unique_ptr<SpaceMapModel> space_;
    std::unique_ptr<DuplicatesModel> duplicates_;
    std::unique_ptr<PrivacyModel> privacy_;
    std::unique_ptr<JunkModel> junk_;
    std::shared_ptr<Notifying> notifier_;
    std::unique_ptr<CheckupModel> checkup_;

    // ---- Tune-up tasks ----
    void setTaskPhase(TuneUpTask task, ScanPhase phase);
    std::map<TuneUpTask, ScanPhase> taskState_;

    mutable std::atomic<std::uint64_t> statusReadings_{0};
    std::uint64_t appliedStatus_ = 0;

    // Last member: its destructor waits for the workers, which reach the members above.
    QThreadPool workers_;
};

} // namespace sorvane
