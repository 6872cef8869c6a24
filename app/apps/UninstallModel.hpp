#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <QFileSystemWatcher>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "app/model/AlertAction.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/PackageRemoving.hpp"
#include "cleanup/ProcessRunning.hpp"
#include "cleanup/UninstallPlanner.hpp"
#include "core/ScanRun.hpp"
#include "core/UninstallFlowRun.hpp"
#include "scanning/AppInventory.hpp"
#include "scanning/DebianPackages.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/Leftover.hpp"
#include "scanning/RunningAppsProviding.hpp"
#include "scanning/VendorUninstaller.hpp"

namespace sorvane {

// The uninstaller: the installed applications and their scan, the ticks and the open row (the uninstall
// flow), each application's leftovers and vendor uninstaller looked up once on demand, the leftovers the
// user left unticked, and the removal through the application's clean-up runner. An application is
// identified by its path everywhere. Lives on the main thread; the scan and the leftover searches run on
// workers, and what they find lands here in one step.
class UninstallModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")
    Q_PROPERTY(QString appsPhase READ appsPhase NOTIFY appsRunChanged)
    Q_PROPERTY(qint64 scanDone READ scanDone NOTIFY scanDoneChanged)
    Q_PROPERTY(qint64 scanTotal READ scanTotal NOTIFY scanTotalChanged)
    Q_PROPERTY(int appCount READ appCount NOTIFY appsChanged)
    Q_PROPERTY(int unusedAppsCount READ unusedAppsCount NOTIFY appsChanged)
    Q_PROPERTY(QStringList checked READ checkedList NOTIFY flowRunChanged)
    Q_PROPERTY(QString expanded READ expandedPath NOTIFY flowRunChanged)
    Q_PROPERTY(bool removing READ removing NOTIFY flowRunChanged)
    Q_PROPERTY(QStringList deselectedLeftovers READ deselectedLeftoversList NOTIFY deselectedLeftoversChanged)

public:
    using Execute = std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                                         std::optional<std::string> detail)>;
    using ShowError = std::function<void(const QString& key, std::optional<AlertAction> action)>;
    using ScanProgress = std::function<void(std::int64_t done, std::int64_t total)>;
    using PathSet = std::set<std::string>;

    // `inventory` lists the applications and searches leftovers, `vendor` finds makers' uninstallers, and
    // `runningApps` says which programs run now; the scan and searches copy them onto workers.
    UninstallModel(std::string home, AppInventory inventory, VendorUninstaller vendor,
                   std::shared_ptr<const RunningAppsProviding> runningApps, QObject* parent = nullptr);
    ~UninstallModel() override;
    Q_DISABLE_COPY_MOVE(UninstallModel)

    // The application model's services; placeholders until it sets them.
    void setExecute(Execute value) { execute_ = std::move(value); }
    void setOnCleanupDone(std::function<void(const CleanupResult&)> value) { onCleanupDone_ = std::move(value); }
    void setShowError(ShowError value) { showError_ = std::move(value); }
    void setOnScanProgress(ScanProgress value) { onScanProgress_ = std::move(value); }
    // Starts a vendor's uninstaller; without one nothing is started.
    void setLauncher(std::shared_ptr<const ProcessRunning> value) { launcher_ = std::move(value); }
    // Removes Debian packages; each scan asks whether its service is there. Without one no package is
    // removed from here.
    void setPackageRemover(std::shared_ptr<const PackageRemoving> value) {
        packageRemover_ = std::move(value);
    }

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] const AppInventory& inventory() const { return inventory_; }
    [[nodiscard]] const ScanRun& appsRun() const { return appsRun_; }
    [[nodiscard]] const std::vector<InstalledApp>& apps() const { return apps_; }
    // Whether the package manager's service answered at the last scan that listed a packaged application.
    [[nodiscard]] bool packageManagerAvailable() const { return packageManagerAvailable_; }
    // Whether the application may be ticked: not protected, and for a package, a service to remove it.
    [[nodiscard]] bool canRemove(const InstalledApp& app) const;
    [[nodiscard]] const InstalledApp* app(const std::string& path) const;
    [[nodiscard]] std::int64_t scanDone() const { return scanDone_; }
    [[nodiscard]] std::int64_t scanTotal() const { return scanTotal_; }
    [[nodiscard]] const UninstallFlowRun& flowRun() const { return flowRun_; }
    [[nodiscard]] const std::map<std::string, std::vector<Leftover>>& leftoversByApp() const {
        return leftoversByApp_;
    }
    [[nodiscard]] const std::map<std::string, std::string>& vendorUninstallers() const {
        return vendorUninstallers_;
    }
    [[nodiscard]] const PathSet& deselectedLeftovers() const { return deselectedLeftovers_; }
    // What the last removal kept, with the executor's word for each, in its order; empty before one. What
    // was no longer there at all is not among them: it is in `lastGone`.
    [[nodiscard]] const std::vector<CleanupResult::Skip>& lastKept() const { return lastKept_; }
    // The applications the last removal found already gone (removed outside while listed), in plan order.
    [[nodiscard]] const std::vector<InstalledApp>& lastGone() const { return lastGone_; }
    // The applications the last removal took, in plan order, and what it freed and moved to the Trash.
    [[nodiscard]] const std::vector<InstalledApp>& lastRemoved() const { return lastRemoved_; }
    [[nodiscard]] const std::optional<CleanupResult>& lastResult() const { return lastResult_; }
    // dpkg's unfinished work, when it kept a package of the last removal from starting: read again once
    // the removal is over, and empty until then or when it was finished meanwhile.
    [[nodiscard]] const std::optional<DebianPackages::PendingWork>& packageWork() const { return packageWork_; }
    void setDeselectedLeftovers(const PathSet& value);
    // The screen's tick box of one leftover line.
    Q_INVOKABLE void setLeftoverTicked(const QString& path, bool ticked);

    // Lists the applications (protected identifiers left out; the system's applications stay, shown but
    // never removed). A call while a scan runs waits for that same scan; the application scan cannot be
    // cancelled. Finishes once the list is committed and the flow knows it.
    Q_INVOKABLE QFuture<void> scan();
    // For paths chosen outside the program: scans unless a scan has finished, ticks each named application
    // that can be removed and is not running, and opens the first one named unless it is open already.
    QFuture<void> open(const std::vector<std::string>& paths);
    // Applies one flow event and carries out its loadLeftovers and showFailure effects.
    std::vector<UninstallFlow::Effect> send(const UninstallFlow::Event& event);
    Q_INVOKABLE void toggleChecked(const QString& path);
    Q_INVOKABLE void toggleExpanded(const QString& path);
    Q_INVOKABLE void close();
    // Starts the leftover and vendor-uninstaller search of a listed application unless it is cached or
    // running already; the result, with its possible matches unticked, lands in one step.
    void loadLeftovers(const std::string& path);
    [[nodiscard]] bool leftoversLoading(const std::string& path) const { return loading_.contains(path); }
    // A ticked application's leftover search has not landed yet: its plan is not known.
    [[nodiscard]] bool leftoversPending() const;

    // The ticked applications with their loaded leftovers; leftovers not loaded count as none.
    [[nodiscard]] UninstallPlanner::Plan plan() const;
    // Removes the plan through the clean-up runner (kind "uninstall"), reports it, shows "uninstall.failed"
    // once when an application itself was not removed (not for a package dpkg's unfinished work kept from
    // starting, which `packageWork` names), and scans again. An empty plan does nothing. While
    // a ticked application's leftovers are still being looked for, it waits for them first: a removal
    // without them would leave them behind unseen, and their result would land for an application gone.
    Q_INVOKABLE QFuture<void> remove();
    // While the page is shown: a change in an applications folder or in dpkg's status lists the
    // applications again (after any scan or removal under way), and the running programs are looked at
    // every `runningEvery` so a row follows a program started or quit.
    void setWatching(bool on);
    [[nodiscard]] bool watching() const { return watcher_ != nullptr; }
    void setRunningEvery(std::chrono::milliseconds value) { runningPoll_.setInterval(value); }

    // Asks the running programs afresh: the desktop id, or the program's own name for a Linux program.
    [[nodiscard]] bool isRunning(const InstalledApp& app) const;
    Q_INVOKABLE [[nodiscard]] bool isRunningPath(const QString& path) const;
    // The listed applications running now, from one look at the running programs.
    [[nodiscard]] PathSet runningPaths() const;
    // Whether the application's vendor uninstaller, looked up with its leftovers, can be started: only a
    // desktop entry, which the desktop's launcher starts as its menu would.
    [[nodiscard]] bool canOpenVendorUninstaller(const std::string& path) const;
    // Starts it with "gio launch" on a worker; what the uninstaller then does is its own.
    Q_INVOKABLE void openVendorUninstaller(const QString& path);
    // Up to three names joined with ", ", then ", …" when there are more.
    [[nodiscard]] static std::string removalDetail(const std::vector<InstalledApp>& apps);
    // Applications not used for a year, as the checkup counts them.
    [[nodiscard]] int unusedAppsCount() const;

    // For QML.
    [[nodiscard]] QString appsPhase() const;
    [[nodiscard]] int appCount() const { return static_cast<int>(apps_.size()); }
    [[nodiscard]] QStringList checkedList() const;
    [[nodiscard]] QString expandedPath() const;
    [[nodiscard]] bool removing() const { return flowRun_.state.phase == UninstallFlow::Phase::removing; }
    [[nodiscard]] QStringList deselectedLeftoversList() const;

signals:
    void appsRunChanged();
    void appsChanged();
    void scanDoneChanged();
    void scanTotalChanged();
    void flowRunChanged();
    void leftoversByAppChanged();
    void leftoversLoadingChanged();
    void vendorUninstallersChanged();
    void deselectedLeftoversChanged();
    void lastKeptChanged();
    // The set of listed applications that run changed since it was last looked at.
    void runningChanged();

private:
    struct RunningScan {
        std::vector<std::function<void()>> waiters;
    };
    struct Found {
        std::vector<Leftover> leftovers;
        std::optional<std::string> vendor;
    };

    [[nodiscard]] std::unordered_set<std::string> runningIds() const;
    [[nodiscard]] static bool runsIn(const InstalledApp& candidate, const std::unordered_set<std::string>& running);
    void sendApps(ScanMachine::Event event);
    void startScanTask();
    void setApps(const std::vector<InstalledApp>& value);
    void setScanDone(std::int64_t value);
    void setScanTotal(std::int64_t value);
    void landLeftovers(const std::string& path, const Found& found);
    // The folders whose changes may change the list; a folder not there yet is seen from its parent.
    [[nodiscard]] QStringList watchedFolders() const;
    void rewatch();
    void settled();
    // A scan asked for while another or a removal ran, started once they are over.
    void runQueuedScan();
    // Unticks what the new list no longer lets go.
    void untickUnremovable();
    // Runs `work` on a worker and `then` with its result here, unless the model is gone by then.
    template <class Work, class Then> void inBackground(Work work, Then then);

    std::string home_;
    AppInventory inventory_;
    VendorUninstaller vendor_;
    std::shared_ptr<const RunningAppsProviding> runningApps_;

    Execute execute_ = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
        return QtFuture::makeReadyFuture(CleanupResult::empty());
    };
    std::function<void(const CleanupResult&)> onCleanupDone_ = [](const CleanupResult&) {};
    ShowError showError_ = [](const QString&, std::optional<AlertAction>) {};
    ScanProgress onScanProgress_ = [](std::int64_t, std::int64_t) {};
    std::shared_ptr<const ProcessRunning> launcher_;
    std::shared_ptr<const PackageRemoving> packageRemover_;

    ScanRun appsRun_;
    std::vector<InstalledApp> apps_;
    std::shared_ptr<RunningScan> runningAppsScan_;
    std::optional<std::vector<InstalledApp>> pendingApps_;
    bool pendingPackageManager_ = false;
    bool packageManagerAvailable_ = false;
    std::int64_t scanDone_ = 0;
    std::int64_t scanTotal_ = 0;
    PathSet deselectedLeftovers_;
    std::vector<CleanupResult::Skip> lastKept_;
    std::vector<InstalledApp> lastGone_;
    std::vector<InstalledApp> lastRemoved_;
    std::optional<CleanupResult> lastResult_;
    std::optional<DebianPackages::PendingWork> packageWork_;
    std::map<std::string, std::vector<Leftover>> leftoversByApp_;
    std::map<std::string, std::string> vendorUninstallers_;
    UninstallFlowRun flowRun_;
    std::unordered_set<std::string> loading_;
    // Run once no ticked application's leftovers are pending.
    std::vector<std::function<void()>> afterLeftovers_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    // A package manager or an installer writes several files in a row: one scan once they are quiet.
    QTimer settle_;
    bool scanQueued_ = false;
    QTimer runningPoll_;
    PathSet lastRunning_;

    // Last member: its destructor waits for the workers, which reach the members above.
    QThreadPool workers_;
};

} // namespace sorvane
