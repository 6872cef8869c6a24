/*
 * Runs junk scans and cleans through two state machines and keeps the report with the user's
 * choices over it. The send method advances the scan machine and carries out its effects:
 * beginScan puts a scanner on a one-thread pool, finishScanTask takes the report back on the
 * model's thread, and the waiting callers then send the finished event. A clean takes the
 * selection worked out from the report and the two deselection sets, passes it to the services and
 * may end with a new scan. Changes of the report or the deselected rules refresh the group rows
 * before signalling.
 */
#include "app/diskclean/JunkModel.hpp"

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>

#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>

#include "app/model/Background.hpp"
#include "app/model/CleanupReport.hpp"
#include "cleanup/CleanupPlanner.hpp"
#include "core/Category.hpp"
#include "core/FileSystem.hpp"
#include "core/RawEnum.hpp"
#include "scanning/JunkListing.hpp"
#include "scanning/JunkScanner.hpp"
#include "scanning/StaticRunningApps.hpp"

namespace sorvane {
namespace {

constexpr std::string_view scanLabel = "junk";
constexpr std::string_view cleanLabel = "junkClean";

QString rawText(std::string_view raw) {
    // The length is passed on because a string_view need not end in a zero byte.
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Every category but privacy, which has its own model.
std::set<Category> junkCategories() {
    std::set<Category> categories;
    for (const Category category : allCases<Category>())
        if (category != Category::privacy) categories.insert(category);
    return categories;
}

// How far a scan is, in rules.
struct RuleProgress {
    // The two counts travel as one value, so those that reach applyProgress belong to the same
    // step.
    int done = 0;
    int total = 0;
};

} // namespace

// One scan's meeting point between the worker's closure and the callers of scan. A scan begun by a
// bare send can end with no waiter; if its task is still the running one at the next scan call,
// the finished mark makes that caller's waiter run at once.
struct JunkModel::ScanTask {
    bool finished = false;
    // The callers of `scan` waiting for it, in the order they came.
    std::vector<std::function<void()>> waiters;
};

JunkModel::JunkModel(std::string home, RuleSet rules, std::shared_ptr<const RunningAppsProviding> runningApps,
                     QObject* parent)
    : QObject(parent), home_(std::move(home)), rules_(std::move(rules)), runningApps_(std::move(runningApps)),
      scanCancelled_(new TransientNotice(this)), groups_(new JunkGroupList(this)) {
    // One scan at a time; the scanner spreads its rules over threads of its own.
    workers_.setMaxThreadCount(1);
}

JunkModel::~JunkModel() {
    // The scan stops at its next rule; the pool's destructor then waits for it.
    if (scanFlag_) scanFlag_->cancel();
}

// The watcher is a child of the model, so it goes with the model and the callback cannot run
// afterwards. A future that is already finished still calls back through the event loop, not
// inside this call.
template <class T, class Then> void JunkModel::whenReady(QFuture<T> future, Then then) {
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, then = std::move(then)]() mutable {
        // Deletion waits for the event loop, so the watcher still exists when its future is read
        // below.
        watcher->deleteLater();
        then(watcher->future());
    });
    // Set only after connecting, as a future that finishes early could otherwise signal before
    // anyone listens.
    watcher->setFuture(std::move(future));
}

// ---- Scanning ----

QFuture<void> JunkModel::scan() {
    send(ScanMachine::Event::start);
    // No task here means the event began no scan and none is under way, so there is nothing to
    // wait for.
    if (!runningScan_) return QtFuture::makeReadyFuture();

    const std::shared_ptr<ScanTask> task = runningScan_;
    auto promise = startedPromise();
    // Weakly: the task keeps its waiters.
    auto waiter = [this, weakTask = std::weak_ptr<ScanTask>(task), promise] {
        // The first waiter of a task clears it and then sends the event. With callers A and B on
        // one scan, A clears the task and sends; B finds none and sends again. If a listener to
        // A's event has begun a new scan meanwhile, B sends nothing and only ends its own promise.
        if (runningScan_ && runningScan_ == weakTask.lock()) {
            scanFlag_.reset();
            runningScan_.reset();
        }
        // A scan that began since is not this caller's to finish.
        if (!runningScan_) send(ScanMachine::Event::finished);
        // Last, so whoever waits on the future finds the effects of the event already applied.
        promise->finish();
    };
    if (task->finished)
        waiter();
    else
        task->waiters.push_back(std::move(waiter));
    return promise->future();
}

// The machine moves on first, then its effects run in the order it gave them. Setters called by an
// effect signal on their own, so listeners hear reportChanged before scanRunChanged.
void JunkModel::send(ScanMachine::Event event) {
    const auto effects = scanRun_.send(event, scanLabel);
    for (const ScanMachine::Effect& effect : effects) {
        switch (effect.kind) {
        case ScanMachine::Effect::Kind::beginScan: beginScan(); break;
        case ScanMachine::Effect::Kind::signalCancel:
            // This only raises the flag: the worker still hands back a report, and the waiters are
            // released then.
            if (scanFlag_) scanFlag_->cancel();
            break;
        case ScanMachine::Effect::Kind::commitResult: commitResult(); break;
        case ScanMachine::Effect::Kind::restorePrevious: restorePrevious(); break;
        case ScanMachine::Effect::Kind::showCancelledNotice: scanCancelled_->show(); break;
        case ScanMachine::Effect::Kind::ignored: break;
        }
    }
    // Only now: a listener reads what the effects stored.
    emit scanRunChanged();
}

void JunkModel::beginScan() {
    // Each scan gets its own flag, as the former one may already be cancelled.
    scanFlag_ = std::make_shared<CancelFlag>();
    // Kept for restorePrevious; the old report stays on show while the scan runs.
    reportBeforeScan_ = report_;
    // A result left from an earlier scan must not be committed as this one's.
    pendingResult_.reset();
    setJunkProgress(0);

    // Taken now: settings changed during the scan do not reach it.
    const IgnoreList ignored = services_.ignoredPaths();
    // The running applications are also read here, once, so the worker gets a fixed list and does
    // not call the provider.
    JunkScanner scanner{
        .rules = rules_,
        .home = home_,
        .fileSystem = std::make_shared<RealFileSystem>(),
        .runningApps = std::make_shared<StaticRunningApps>(runningApps_->runningBundleIdentifiers()),
        .ignored = {ignored.begin(), ignored.end()},
        .includeHelperRules = services_.systemCleaningAllowed(),
        .categories = junkCategories(),
    };

    auto task = std::make_shared<ScanTask>();
    // Stored before returning, because scan looks for the task right after sending the start
    // event.
    runningScan_ = task;
    const QPointer<JunkModel> self(this);
    auto progressOf = coalescedProgress<RuleProgress>(
        this, [this](RuleProgress latest) { applyProgress(latest.done, latest.total); });
    workers_.start([this, self, scanner = std::move(scanner), flag = scanFlag_, task, progressOf] {
        const auto progress = [progressOf](int done, int total) { progressOf({done, total}); };
        // Shared, so copying the queued closure does not copy the report; finishScanTask receives
        // its own copy.
        auto report = std::make_shared<const JunkReport>(
            scanner.scan([flag] { return flag->isCancelled(); }, progress));
        // The worker may use the model here because the pool's destructor waits for the job while
        // the QObject part still exists. A call still queued when the model goes is discarded with
        // it.
        QMetaObject::invokeMethod(
            this,
            [self, task, report] {
                if (self) self->finishScanTask(task, *report);
            },
            Qt::QueuedConnection);
    });
}

void JunkModel::applyProgress(int done, int total) {
    // With 3 of 12 rules done the progress is 0.25. A total of 0 or 1 divides by 1, so 0 of 0
    // gives 0 instead of NaN.
    const int divisor = total >= 2 ? total : 1;
    setJunkProgress(static_cast<double>(done) / static_cast<double>(divisor));
    // Called even when the stored value did not change and the setter stayed silent.
    services_.onScanProgress(junkProgress_);
}

// The result is stored before the waiters run, since the event they send may commit it. The list
// is moved out first, so nothing a waiter sets off can change the vector being walked.
void JunkModel::finishScanTask(const std::shared_ptr<ScanTask>& task, JunkReport report) {
    pendingResult_ = std::move(report);
    task->finished = true;
    auto waiters = std::move(task->waiters);
    task->waiters.clear();
    for (auto& waiter : waiters) waiter();
}

// Without a pending result the report and the choices stay as they are. With one, the choices
// start afresh even when the new report equals the old and setReport signals nothing.
void JunkModel::commitResult() {
    if (!pendingResult_) return;
    const std::unordered_set<std::string> initial =
        JunkSelection::initiallyDeselected(pendingResult_->groups);
    // Copied, not moved, so pendingResult still answers until the next scan begins.
    setReport(pendingResult_);
    setDeselectedRules(initial);
    setDeselectedItems({});
}

void JunkModel::restorePrevious() {
    setReport(reportBeforeScan_);
    // With an earlier report the user's choices over it are kept; without one there is nothing
    // they could refer to.
    if (report_) return;
    setDeselectedRules({});
    setDeselectedItems({});
}

// ---- Cleaning ----

QFuture<void> JunkModel::clean(bool fromCheckup, bool rescanAfter) {
    // The caller of a dropped clean gets a finished future at once, though the running clean goes
    // on.
    if (cleanRun_.state.phase == CleanPhase::working) {
        services_.invalidateSpace();
        return QtFuture::makeReadyFuture();
    }
    sendClean(CleanMachine::Event::start);
    const bool trashFirst = services_.isTrashFirst();
    // True for a checkup clean even with the trash-first setting off. It is fixed here, so a
    // setting changed during the run does not alter how the result is reported.
    const bool trashMeant = fromCheckup || trashFirst;
    std::vector<CleanupItem> items = CleanupPlanner::junkItems(selectedItems(), home_, UserDirs::read(home_),
                                                               trashFirst, fromCheckup, runningAppIDs());

    auto promise = startedPromise();
    // The service gets a copy of the items; the list itself moves into the callback, where the
    // result is compared with it.
    auto executing = services_.execute(items, "junk", std::nullopt);
    whenReady(std::move(executing), [this, promise, items = std::move(items), trashMeant,
                                     rescanAfter](const QFuture<CleanupResult>& executed) {
                  // A runner that went away mid-way answers nothing, which counts as the empty result.
                  const CleanupResult result =
                      executed.resultCount() > 0 ? executed.result() : CleanupResult::empty();
                  // The Trash's own contents and the helper's items are deleted whatever was meant.
                  services_.onCleanupDone(result,
                                          CleanupReport::removedOnlyToTrash(items, result, trashMeant));
                  // Sent after onCleanupDone, so the result is handed over before listeners hear
                  // of the phase change; JunkPresenter needs both for its result page.
                  sendClean(CleanMachine::Event::finished);
                  // The dry-run setting is read now, after the items have run, not when the clean
                  // began.
                  if (rescanAfter && !services_.isDryRun()) {
                      // The clean's promise stays open until this scan has ended, and the space
                      // map is invalidated only then.
                      whenReady(scan(), [this, promise](const QFuture<void>&) {
                          services_.invalidateSpace();
                          promise->finish();
                      });
                      return;
                  }
                  services_.invalidateSpace();
                  promise->finish();
              });
    return promise->future();
}

// Unlike send, this carries out no effects but returns them; clean calls the services itself.
std::vector<CleanMachine::Effect> JunkModel::sendClean(CleanMachine::Event event) {
    auto effects = cleanRun_.send(event, cleanLabel);
    emit cleanRunChanged();
    return effects;
}

// ---- Selection and ignore ----

ByteCount JunkModel::selectedBytes() const {
    if (!report_) return ByteCount::zero;
    return JunkSelection::selectedBytes(report_->groups, deselectedRules_, deselectedItems_);
}

std::vector<JunkSelection::Entry> JunkModel::selectedItems() const {
    if (!report_) return {};
    return JunkSelection::selectedItems(report_->groups, deselectedRules_, deselectedItems_);
}

// Without copying the selection, as QML reads it on every change of the choices.
bool JunkModel::hasSelectedItems() const {
    if (!report_) return false;
    for (const JunkGroup& group : report_->groups) {
        // An item counts only within a selected group, so the items of other groups are not looked
        // at.
        if (!JunkSelection::isGroupSelected(group, deselectedRules_)) continue;
        for (const JunkItem& item : group.items)
            if (JunkSelection::isItemSelected(item, deselectedItems_)) return true;
    }
    return false;
}

ByteCount JunkModel::regenerableBytes() const {
    return report_ ? JunkSelection::regenerableBytes(report_->groups) : ByteCount::zero;
}

ByteCount JunkModel::listedBytes() const {
    return report_ ? JunkListing::listedBytes(report_->groups) : ByteCount::zero;
}

bool JunkModel::hasUnreadableGroup() const {
    return report_ && JunkListing::hasUnreadable(report_->groups);
}

void JunkModel::setRuleSelected(const Rule& rule, bool selected) {
    // The set holds what is switched off, hence the negation.
    changeDeselectedRule(rule.id, !selected);
}

void JunkModel::setItemSelected(const CanonicalPath& path, bool selected) {
    changeDeselectedItem(path.text(), !selected);
}

void JunkModel::ignore(const CanonicalPath& path) {
    const std::string key = path.text();
    services_.addToIgnore(key);
    if (!report_) return;
    // Edited as a copy, because setReport compares with the stored report: a change made in place
    // would look equal and notify nobody.
    JunkReport kept = *report_;
    // Exact texts: another spelling of the path is another item.
    for (JunkGroup& group : kept.groups)
        std::erase_if(group.items, [&key](const JunkItem& item) { return item.id() == key; });
    // A group that lost its last item stays in the report, and a deselected key stays in its set.
    setReport(std::move(kept));
}

std::unordered_set<std::string> JunkModel::runningAppIDs() const {
    std::unordered_set<std::string> ids;
    for (const std::string& id : runningApps_->runningBundleIdentifiers())
        ids.insert(JunkScanner::lowercased(id));
    return ids;
}

void JunkModel::startScan() {
    // Dropping the future does not stop the scan, as the waiter holds the promise.
    static_cast<void>(scan());
}

void JunkModel::startClean(bool fromCheckup, bool rescanAfter) {
    static_cast<void>(clean(fromCheckup, rescanAfter));
}

QString JunkModel::scanPhaseRaw() const {
    return rawText(toRaw(scanRun_.state.phase));
}

QString JunkModel::cleanPhaseRaw() const {
    return rawText(toRaw(cleanRun_.state.phase));
}

// ---- Stored values ----

void JunkModel::setReport(std::optional<JunkReport> value) {
    if (report_ == value) return;
    report_ = std::move(value);
    // Refreshed before the signals, so a listener that counts the groups, as JunkPresenter does,
    // sees rows that match the report.
    refreshGroups();
    emit reportChanged();
    emit selectionChanged();
}

void JunkModel::setJunkProgress(double value) {
    // NaN never equals itself, so it counts as a change.
    if (junkProgress_ == value) return;
    junkProgress_ = value;
    emit junkProgressChanged();
}

void JunkModel::setDeselectedRules(std::unordered_set<std::string> value) {
    if (deselectedRules_ == value) return;
    deselectedRules_ = std::move(value);
    refreshGroups();
    emit deselectedRulesChanged();
    emit selectionChanged();
}

void JunkModel::setDeselectedItems(std::unordered_set<std::string> value) {
    if (deselectedItems_ == value) return;
    // No refresh of the group rows, which are built from the report and the deselected rules
    // alone.
    deselectedItems_ = std::move(value);
    emit deselectedItemsChanged();
    emit selectionChanged();
}

void JunkModel::changeDeselectedRule(const std::string& id, bool deselect) {
    if (deselect)
        deselectedRules_.insert(id);
    else
        deselectedRules_.erase(id);
    refreshGroups();
    emit deselectedRulesChanged();
    emit selectionChanged();
}

void JunkModel::changeDeselectedItem(const std::string& key, bool deselect) {
    if (deselect)
        deselectedItems_.insert(key);
    else
        deselectedItems_.erase(key);
    emit deselectedItemsChanged();
    emit selectionChanged();
}

void JunkModel::refreshGroups() {
    // Without a report the rows are built from an empty vector, which replaces those of the former
    // report.
    groups_->setRows(
        JunkGroupList::rowsFor(report_ ? report_->groups : std::vector<JunkGroup>{}, deselectedRules_));
}

} // namespace sorvane
