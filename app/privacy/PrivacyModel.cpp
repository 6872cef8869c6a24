/*
 * Runs the privacy scan, the clean-up and the breach check, doing the slow work off the main
 * thread and storing results only back on it. Scans and cleans pass through `send`, which turns
 * events into effects: a start leads to `beginScan`, and results wait in the pending fields until
 * `commitResult` publishes them. A clean ends its own run first and then scans again. The breach
 * check stands apart, with its own phase and a generation number that makes late answers harmless
 * to newer state.
 */
#include "app/privacy/PrivacyModel.hpp"

#include <algorithm>
#include <cctype>
#include <utility>

#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include "breaches/CurlJsonTransport.hpp"
#include "cleanup/CleanupPlanner.hpp"
#include "core/Category.hpp"
#include "core/FileSystem.hpp"
#include "platform/AppQuitter.hpp"
#include "platform/ProcRunningApps.hpp"
#include "scanning/JunkScanner.hpp"
#include "scanning/StaticRunningApps.hpp"

namespace sorvane {
namespace {

constexpr std::string_view runLabel = "privacy";

// Shared because QPromise can only be moved, while the `std::function` waiters that capture it
// must be copyable.
std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

std::string lowered(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// One scan under way, shared by its delivery and the callers awaiting it. Its address is its
// identity: comparing it with `runningScan_` tells whether that scan is still the current one.
// Both fields are touched on the model's thread only, so they need no lock.
struct PrivacyModel::ScanTask {
    bool finished = false;
    std::vector<std::function<void()>> waiters;
};

PrivacyModel::PrivacyModel(std::string home, RuleSet rules,
                           std::shared_ptr<const RunningAppsProviding> runningApps, bool inertMode, QObject* parent)
    : QObject(parent), home_(std::move(home)), rules_(std::move(rules)), runningApps_(std::move(runningApps)),
      inertMode_(inertMode), scanFactory_(realScanner()), breachClientFactory_(realBreachClient()),
      quitApplications_(realQuitter()) {
    // One thread makes the scans run one after another. The timer below is only set up here;
    // `quitBrowser` starts it.
    scanWorkers_.setMaxThreadCount(1);
    quitWatch_.setInterval(quitWatchInterval);
    connect(&quitWatch_, &QTimer::timeout, this, &PrivacyModel::followRunningApps);
}

// The body runs before the members are destroyed, so checks see the flag before the pools'
// destructors begin to wait for them.
PrivacyModel::~PrivacyModel() { closing_->cancel(); }

PrivacyModel::ScanFactory PrivacyModel::realScanner() {
    // Works in two steps: the model is read when this outer function is called, on the caller's
    // thread, and the function it returns holds only the scanner. The running applications are a
    // fixed set, so the scan judges by the same list that `beginScan` remembers.
    return [](const PrivacyModel& model, std::unordered_set<std::string> running, IgnoreList ignored) {
        JunkScanner scanner{
            .rules = model.rules(),
            .home = model.home(),
            .fileSystem = std::make_shared<RealFileSystem>(),
            .runningApps = std::make_shared<StaticRunningApps>(std::move(running)),
            .ignored = {ignored.begin(), ignored.end()},
            .includeHelperRules = false,
            .categories = {Category::privacy},
        };
        // The cancel test always answers no and progress is discarded, so a started scan goes
        // through to its end.
        return std::function<JunkReport()>(
            [scanner = std::move(scanner)] { return scanner.scan([] { return false; }, [](int, int) {}); });
    };
}

PrivacyModel::BreachClientFactory PrivacyModel::realBreachClient() {
    return [](const CancelTest& isCancelled) {
        return BreachClient(
            std::make_shared<CurlJsonTransport>(), BreachClient::defaultEndpoint(), RetryPolicy{3, 0.5, 0.25},
            [isCancelled](double seconds) { RetryPolicy::defaultSleep(seconds, isCancelled); },
            RetryPolicy::defaultRandom);
    };
}

PrivacyModel::QuitApplications PrivacyModel::realQuitter() {
    return [](const std::string& identifier) { quitApplicationsNamed(identifier, ProcRunningApps()); };
}

void PrivacyModel::send(ScanMachine::Event event) {
    // A copy of the effects, so a listener that sends another event during the loop cannot change
    // the list being walked.
    const auto effects = privacyRun_.send(event, runLabel);
    for (const ScanMachine::Effect& effect : effects) {
        switch (effect.kind) {
        case ScanMachine::Effect::Kind::beginScan: beginScan(); break;
        case ScanMachine::Effect::Kind::commitResult: commitResult(); break;
        // Nothing cancels a privacy scan; one that ends without a commit leaves the report as it was.
        case ScanMachine::Effect::Kind::signalCancel:
        case ScanMachine::Effect::Kind::restorePrevious:
        case ScanMachine::Effect::Kind::showCancelledNotice:
        case ScanMachine::Effect::Kind::ignored: break;
        }
    }
    // Only now: a listener reads what the effects stored.
    emit privacyRunChanged();
}

void PrivacyModel::beginScan() {
    // Leftovers must go first, or this run's commit could publish the result of an earlier one. A
    // clean stops after this, because `clean` supplies its own result.
    pendingReport_.reset();
    pendingCleanResult_.reset();
    if (isCleanRun_) return;

    // Read once and used twice, for the scan and for `scannedWith_`, so that `followRunningApps`
    // compares against exactly what the scan was given. The names are copied before the set is
    // moved away.
    auto running = runningApps_->runningBundleIdentifiers();
    scannedWith_.clear();
    for (const std::string& id : running) scannedWith_.insert(lowered(id));
    auto work = scanFactory_(*this, std::move(running), ignoredPaths_());
    auto task = std::make_shared<ScanTask>();
    runningScan_ = task;
    const QPointer<PrivacyModel> self(this);
    scanWorkers_.start([this, self, work = std::move(work), task] {
        auto report = std::make_shared<const JunkReport>(work());
        // The worker may use `this` here because the pool's destructor waits for it, and Qt
        // discards queued calls whose context object has been destroyed.
        QMetaObject::invokeMethod(
            this,
            [self, task, report] {
                if (!self) return;
                // The report must be in place before the waiters run, since the first of them
                // commits it. The list is moved out because a waiter can reach listeners that call
                // `scan` again.
                self->pendingReport_ = *report;
                task->finished = true;
                auto waiters = std::move(task->waiters);
                task->waiters.clear();
                for (auto& waiter : waiters) waiter();
            },
            Qt::QueuedConnection);
    });
}

QFuture<void> PrivacyModel::scan() {
    send(ScanMachine::Event::start);
    // No scan is under way after the start, so there is nothing to await.
    if (!runningScan_) return QtFuture::makeReadyFuture();

    auto promise = startedPromise();
    // Only the sequence whose task is still the running one clears it and finishes the run: a later
    // sequence may have started a clean or another scan meanwhile, whose run must not be ended here.
    auto waiter = [this, weakTask = std::weak_ptr<ScanTask>(runningScan_), promise] {
        // The task owns its waiters, so a strong pointer to it here would form a cycle. With two
        // callers joined, the first waiter clears the task and commits; the second finds it no
        // longer current and only finishes its own promise. Either way the commit comes before the
        // promise.
        const auto task = weakTask.lock();
        if (task && runningScan_ == task) {
            runningScan_.reset();
            send(ScanMachine::Event::finished);
        }
        promise->finish();
    };
    // A scan begun by a bare `send` has no waiter, so its report may already lie uncommitted; it
    // is then committed at once.
    if (runningScan_->finished)
        waiter();
    else
        runningScan_->waiters.push_back(std::move(waiter));
    return promise->future();
}

void PrivacyModel::commitResult() {
    // A scan run has no pending clean result, so the rescan after a clean leaves the published
    // result standing.
    if (pendingCleanResult_ && privacyResult_ != pendingCleanResult_) {
        privacyResult_ = pendingCleanResult_;
        emit privacyResultChanged();
    }
    if (!pendingReport_) return;
    if (report_ != pendingReport_) {
        report_ = pendingReport_;
        emit reportChanged();
    }
    // Selected rules missing from the new report are dropped: with a and b selected and only b
    // reported, b remains.
    std::unordered_set<std::string> kept;
    for (const std::string& id : selected_)
        if (reportHasRule(id)) kept.insert(id);
    if (kept != selected_) {
        selected_ = std::move(kept);
        emit selectionChanged();
    }
}

// Needs a report, which `clean` checks. The running applications are read afresh, so an item that
// was free at scan time is still left out if its owner has been opened since.
std::vector<CleanupItem> PrivacyModel::plannedItems() const {
    const std::unordered_set<std::string> running = runningBundleIDs();
    const UserDirs folders = UserDirs::read(home_);
    std::vector<CleanupItem> items;
    for (const JunkGroup& group : report_->groups) {
        if (!selected_.contains(group.rule.id)) continue;
        for (const JunkItem& item : group.items) {
            if (item.inUseBy || CleanupPlanner::ownerRunning(item.path, group.rule, running)) continue;
            items.push_back(CleanupItem{
                .path = item.path.text(),
                .root = CleanupPlanner::itemRoot(item.path, group.rule, home_, folders),
                .estimatedSize = item.size,
                .mode = CleanupItem::Mode::trash,
            });
        }
    }
    return items;
}

QFuture<void> PrivacyModel::clean() {
    if (!report_ || privacyRun_.state.phase == ScanPhase::working) return QtFuture::makeReadyFuture();
    // Set only around this synchronous send, so that `beginScan` takes up the run without
    // launching a scan. It must be down again before the rescan, which would otherwise scan
    // nothing.
    isCleanRun_ = true;
    send(ScanMachine::Event::start);
    isCleanRun_ = false;

    auto promise = startedPromise();
    auto* watcher = new QFutureWatcher<CleanupResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, promise] {
        watcher->deleteLater();
        const QFuture<CleanupResult> executed = watcher->future();
        // A cancelled future may hold no result, and reading one would then be invalid; an empty
        // result stands in for it.
        pendingCleanResult_ = executed.resultCount() > 0 ? executed.result() : CleanupResult::empty();
        // Ends the clean's run before `scan` below asks for the next, as both share one. The
        // caller's promise waits for that rescan too.
        send(ScanMachine::Event::finished);
        if (!selected_.empty()) {
            selected_.clear();
            emit selectionChanged();
        }
        auto* rescan = new QFutureWatcher<void>(this);
        connect(rescan, &QFutureWatcherBase::finished, this, [rescan, promise] {
            rescan->deleteLater();
            promise->finish();
        });
        rescan->setFuture(scan());
    });
    // Set after the connection, so that a future already finished, as the default `execute_`
    // returns, is not missed.
    watcher->setFuture(execute_(plannedItems(), "privacy", std::nullopt));
    return promise->future();
}

void PrivacyModel::setRuleSelected(const std::string& id, bool selected) {
    // Signals only a real change. The id is not checked against the report; the next committed
    // report prunes unknown ones.
    const bool changed = selected ? selected_.insert(id).second : selected_.erase(id) > 0;
    if (changed) emit selectionChanged();
}

bool PrivacyModel::reportHasRule(const std::string& id) const {
    return report_ &&
           std::ranges::any_of(report_->groups, [&](const JunkGroup& g) { return g.rule.id == id; });
}

std::unordered_set<std::string> PrivacyModel::runningBundleIDs() const {
    std::unordered_set<std::string> ids;
    for (const std::string& id : runningApps_->runningBundleIdentifiers()) ids.insert(lowered(id));
    return ids;
}

void PrivacyModel::quitBrowser(const std::vector<std::string>& names) {
    if (inertMode_) return;
    workers_.start([quit = quitApplications_, names] {
        for (const std::string& name : names) quit(name);
    });
    // Names add up over several requests, and each request moves the deadline for all of them.
    for (const std::string& name : names) quitting_.insert(lowered(name));
    seenRunning_ = runningBundleIDs();
    quitWatchEnds_ = std::chrono::steady_clock::now() + quitWatchLimit;
    quitWatch_.start();
}

// Makes two comparisons: with the list last seen, to announce a change, and with the list last
// scanned, to decide on a rescan. When a browser closes, one look announces it and starts the
// scan; a later look finds the lists equal and the scan done, and stops the watch.
void PrivacyModel::followRunningApps() {
    auto running = runningBundleIDs();
    if (running != seenRunning_) {
        seenRunning_ = std::move(running);
        emit runningAppsChanged();
    }
    // A scan under way was made with an older list; the next look starts a fresh one once it is done.
    const bool reportCurrent = seenRunning_ == scannedWith_;
    if (!reportCurrent && !isScanRunning() && privacyRun_.state.phase != ScanPhase::working) scan();
    const bool gone =
        std::ranges::none_of(quitting_, [&](const std::string& name) { return seenRunning_.contains(name); });
    // `reportCurrent` predates any scan started just above, so the watch lasts at least one more
    // look after it, unless the limit has passed.
    if ((gone && reportCurrent && !isScanRunning()) || std::chrono::steady_clock::now() > quitWatchEnds_) {
        quitWatch_.stop();
        quitting_.clear();
    }
}

// ---- Breach check ----

QString PrivacyModel::errorKey(BreachError error) {
    switch (error) {
    case BreachError::invalidEmail: return QStringLiteral("breach.error.email");
    case BreachError::rateLimited: return QStringLiteral("breach.error.rate");
    case BreachError::unavailable: return QStringLiteral("breach.error.unavailable");
    case BreachError::timedOut: return QStringLiteral("breach.error.timeout");
    }
    // Reached only by a value outside the enumerators; leaving out a default lets compilers warn
    // when a new one has no case.
    return QStringLiteral("breach.error.unavailable");
}

void PrivacyModel::setBreachEmail(const std::string& value) {
    if (breachEmail_ == value) return;
    breachEmail_ = value;
    emit breachEmailChanged();
}

void PrivacyModel::setBreachPhase(ScanPhase phase) {
    if (breachPhase_ == phase) return;
    breachPhase_ = phase;
    emit breachChanged();
}

QFuture<std::optional<QString>> PrivacyModel::checkBreach() {
    setBreachPhase(ScanPhase::working);
    const std::uint64_t generation = ++breachGeneration_;
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    // A fresh flag for each check. An older check still under way keeps its own, unset, and runs
    // to its end.
    breachCancel_ = std::make_shared<CancelFlag>();
    // Holds both flags by shared pointer, so the worker can ask without touching the model.
    const CancelTest isCancelled = [closing = closing_, cancel = breachCancel_] {
        return closing->isCancelled() || cancel->isCancelled();
    };
    const QPointer<PrivacyModel> self(this);
    // The address and the client are captured on the calling thread, so later edits do not reach a
    // check under way.
    workers_.start([this, self, promise, generation, isCancelled, email = breachEmail_,
                    client = breachClientFactory_(isCancelled)] {
        auto outcome = std::make_shared<const std::expected<BreachReport, BreachError>>(client.check(email, isCancelled));
        QMetaObject::invokeMethod(
            this,
            [self, promise, generation, outcome] {
                if (!self) return;
                // If check 1 ends after check 2 has begun, 1 differs from 2: report and phase stay
                // untouched, yet its promise still finishes with its own key.
                const bool latest = generation == self->breachGeneration_;
                std::optional<QString> key;
                if (*outcome) {
                    // The report is stored before the phase turns to done, so whoever hears of the
                    // end can already read it. A failure leaves the former report in place.
                    if (latest && self->breachReport_ != **outcome) {
                        self->breachReport_ = **outcome;
                        emit self->breachChanged();
                    }
                    if (latest) self->setBreachPhase(ScanPhase::done);
                } else {
                    key = errorKey(outcome->error());
                    if (latest && self->breachPhase_ == ScanPhase::working) self->setBreachPhase(ScanPhase::idle);
                }
                promise->addResult(key);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return promise->future();
}

void PrivacyModel::cancelBreachCheck() {
    if (breachPhase_ != ScanPhase::working) return;
    if (breachCancel_) breachCancel_->cancel();
    // Makes the pending answer stale: a check numbered 3 finds the counter at 4 and stores
    // nothing, even if it had already finished when the flag was set.
    ++breachGeneration_;
    setBreachPhase(ScanPhase::idle);
}

} // namespace sorvane
