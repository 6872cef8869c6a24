#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "breaches/Breach.hpp"
#include "breaches/BreachClient.hpp"
#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/IgnoreStore.hpp"
#include "core/CancelFlag.hpp"
#include "core/ScanRun.hpp"
#include "rules/RuleSet.hpp"
#include "scanning/JunkReport.hpp"
#include "scanning/RunningAppsProviding.hpp"

namespace sorvane {

// The privacy section's model: scans the privacy rules (never those that need the helper), keeps the
// last report and the user's selection over it, sends the selected traces to the Trash through the
// application's clean-up runner, asks a browser to quit so that its traces can go, and holds the e-mail
// breach check. Scans and cleans share one run. Lives on the main thread; the scan, the quitting and the
// breach check run on workers.
class PrivacyModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")

public:
    // Builds the scan of the privacy rules for the running applications and the ignored paths; runs on
    // a worker. Tests hand in their own.
    using ScanFactory = std::function<std::function<JunkReport()>(
        const PrivacyModel& model, std::unordered_set<std::string> running, IgnoreList ignored)>;
    // Builds the client of one breach check; its waits between retries end early once `isCancelled`
    // answers yes.
    using BreachClientFactory = std::function<BreachClient(const CancelTest& isCancelled)>;
    // Asks every running instance of an application, by identifier in any letter case, to quit. Runs on
    // a worker.
    using QuitApplications = std::function<void(const std::string& identifier)>;
    using Execute = std::function<QFuture<CleanupResult>(std::vector<CleanupItem> items, std::string kind,
                                                         std::optional<std::string> detail)>;

    // After asking a browser to quit, how often the running applications are looked at, and for how long:
    // a browser may take seconds to close, or ask its user first.
    static constexpr std::chrono::milliseconds quitWatchInterval{250};
    static constexpr std::chrono::seconds quitWatchLimit{60};

    PrivacyModel(std::string home, RuleSet rules, std::shared_ptr<const RunningAppsProviding> runningApps,
                 bool inertMode, QObject* parent = nullptr);
    ~PrivacyModel() override;
    Q_DISABLE_COPY_MOVE(PrivacyModel)

    // The real scanner over the file system, the real lookup service and the real process list.
    static ScanFactory realScanner();
    static BreachClientFactory realBreachClient();
    static QuitApplications realQuitter();
    void setScanFactory(ScanFactory factory) { scanFactory_ = std::move(factory); }
    void setBreachClientFactory(BreachClientFactory factory) { breachClientFactory_ = std::move(factory); }
    void setQuitApplications(QuitApplications quit) { quitApplications_ = std::move(quit); }
    void setIgnoredPaths(std::function<IgnoreList()> value) { ignoredPaths_ = std::move(value); }
    void setExecute(Execute value) { execute_ = std::move(value); }

    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] const RuleSet& rules() const { return rules_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }
    [[nodiscard]] const ScanRun& privacyRun() const { return privacyRun_; }
    [[nodiscard]] const std::optional<JunkReport>& report() const { return report_; }
    [[nodiscard]] const std::unordered_set<std::string>& selectedPrivacyRules() const { return selected_; }
    [[nodiscard]] const std::optional<CleanupResult>& privacyResult() const { return privacyResult_; }
    [[nodiscard]] bool isScanRunning() const { return runningScan_ != nullptr; }

    void send(ScanMachine::Event event);
    // Starts a scan, or joins the running one; finishes when the scan it awaited has been committed.
    QFuture<void> scan();
    // Sends the selected groups' free items to the Trash, then scans again. Nothing while the run works
    // or without a report.
    QFuture<void> clean();
    void setRuleSelected(const std::string& id, bool selected);
    [[nodiscard]] bool reportHasRule(const std::string& id) const;
    // Lower-cased.
    [[nodiscard]] std::unordered_set<std::string> runningBundleIDs() const;
    // Asks the application to quit under every name it runs as, then follows the running applications
    // until it has gone (or the watch's limit): each change is told, and the traces are scanned again
    // with it, so the page shows what is open within a moment. Nothing in inert mode.
    void quitBrowser(const std::vector<std::string>& names);

    // ---- Breach check ----
    [[nodiscard]] ScanPhase breachPhase() const { return breachPhase_; }
    [[nodiscard]] const std::optional<BreachReport>& breachReport() const { return breachReport_; }
    [[nodiscard]] const std::string& breachEmail() const { return breachEmail_; }
    void setBreachEmail(const std::string& value);
    // Checks `breachEmail`; the future holds nothing on success, else the key of the failure's text. Only
    // the check started last changes the phase and the report, so an older one that ends later cannot
    // overwrite a newer answer.
    QFuture<std::optional<QString>> checkBreach();
    // Stops the check under way: it sends nothing more, its answer is dropped, and the phase is idle again
    // at once.
    void cancelBreachCheck();
    // The key of a failure's text.
    [[nodiscard]] static QString errorKey(BreachError error);

signals:
    void privacyRunChanged();
    void reportChanged();
    void selectionChanged();
    void privacyResultChanged();
    // The running applications changed while a quit was followed.
    void runningAppsChanged();
    void breachChanged();
    void breachEmailChanged();

private:
    struct ScanTask;

    void beginScan();
    void commitResult();
    void followRunningApps();
    [[nodiscard]] std::vector<CleanupItem> plannedItems() const;
    void setBreachPhase(ScanPhase phase);

    std::string home_;
    RuleSet rules_;
    std::shared_ptr<const RunningAppsProviding> runningApps_;
    bool inertMode_ = false;
    ScanFactory scanFactory_;
    BreachClientFactory breachClientFactory_;
    QuitApplications quitApplications_;
    std::function<IgnoreList()> ignoredPaths_ = [] { return IgnoreList{}; };
    Execute execute_ = [](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
        return QtFuture::makeReadyFuture(CleanupResult::empty());
    };

    ScanRun privacyRun_;
    std::optional<JunkReport> report_;
    std::unordered_set<std::string> selected_;
    std::optional<CleanupResult> privacyResult_;
    std::shared_ptr<ScanTask> runningScan_;
    std::optional<JunkReport> pendingReport_;
    std::optional<CleanupResult> pendingCleanResult_;
    bool isCleanRun_ = false;
    // The running applications (lower-cased) the last scan was made with, and those last seen.
    std::unordered_set<std::string> scannedWith_;
    std::unordered_set<std::string> seenRunning_;
    // The names of the applications asked to quit (lower-cased), followed until they have gone.
    std::unordered_set<std::string> quitting_;
    QTimer quitWatch_;
    std::chrono::steady_clock::time_point quitWatchEnds_;

    ScanPhase breachPhase_ = ScanPhase::idle;
    std::optional<BreachReport> breachReport_;
    std::string breachEmail_;
    std::uint64_t breachGeneration_ = 0;
    // The running check's own flag, for the page's Cancel button.
    std::shared_ptr<CancelFlag> breachCancel_;
    // Ends the retry waits of checks still running when the model goes.
    std::shared_ptr<CancelFlag> closing_ = std::make_shared<CancelFlag>();

    // Last members: their destructors wait for the workers, which post back to this object.
    QThreadPool scanWorkers_;
    QThreadPool workers_;
};

} // namespace sorvane
