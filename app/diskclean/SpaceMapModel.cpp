/*
 * Measures one folder at a time on a worker thread and passes the outcome through a state machine
 * into the session on screen. open() answers from the session's cache or goes through
 * startOpening() and send() to beginMeasure(), whose worker posts its nodes back to the main
 * thread. There the callbacks waiting on the task call finishTask(), and the machine's effects
 * decide whether the nodes are stored or the earlier view returns. runningSpaceScan_ identifies
 * the current measure, so a late callback can tell that its own is over. trash() corrects the
 * totals and drops cached data before it forces a new opening.
 */
#include "app/diskclean/SpaceMapModel.hpp"

#include <atomic>
#include <bit>
#include <cerrno>
#include <sys/stat.h>
#include <utility>

#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>

#include "app/model/Background.hpp"
#include "core/CanonicalPath.hpp"
#include "core/RawEnum.hpp"
#include "scanning/SpaceMapRules.hpp"

namespace sorvane {
namespace {

constexpr std::string_view runLabel = "spaceMap";

// Whether the entry is really gone, so that what held it only lost its size.
bool isGone(const std::string& path) {
    struct stat status {};
    // lstat looks at a link itself, so a dangling symbolic link still counts as present. Failures
    // other than ENOENT also give false, and trash() then reports the size as changed, not
    // removed.
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

} // namespace

// Used on the main thread only, so it needs no lock; the worker merely carries the pointer along.
struct SpaceMapModel::MeasureTask {
    bool finished = false;
    std::vector<std::function<void()>> waiters;
};

SpaceMapModel::SpaceMapModel(std::string home, Measure measure, QObject* parent)
    : QObject(parent), home_(std::move(home)), measure_(std::move(measure)), session_(home_),
      spaceCancelled_(new TransientNotice(this)) {
    if (!measure_) {
        measure_ = [](const SpaceMap::Request& request, const CancelTest& isCancelled,
                      const SpaceMap::Progress& progress) {
            return SpaceMap::children(request, isCancelled, progress);
        };
    }
    // Without a policy, policy_ stays empty and canTrash() refuses every path.
    if (auto policy = PathPolicy::forHome(home_)) policy_ = std::move(*policy);
    // One measure at a time; the listing spreads its walk over threads of its own.
    workers_.setMaxThreadCount(1);
}

SpaceMapModel::~SpaceMapModel() {
    // Only raises the flag. The pool's destructor then waits for the worker, and a measure that
    // polls the flag keeps that wait short.
    if (spaceFlag_) spaceFlag_->cancel();
}

QFuture<void> SpaceMapModel::open(const std::string& path, bool force) {
    // Every opening counts, so that one still waiting for a measure to end does not move away from a
    // folder the user opened since.
    const std::uint64_t ticket = ++openings_;
    // A cached folder is shown without stopping a running measure. The ticket taken above still
    // makes an opening that waits for that measure give up.
    if (!force && session_.cache.contains(path)) {
        session_.open(path, false);
        emit sessionChanged();
        return QtFuture::makeReadyFuture();
    }
    auto promise = startedPromise();
    // Say A is being measured as ticket 1 while B (2) and then C (3) wait for it. When A ends, B
    // finds openings_ at 3 and only finishes its promise, and C goes on to be measured.
    const auto proceed = [this, path, force, ticket, promise] {
        if (ticket != openings_) {
            promise->finish();
            return;
        }
        startOpening(path, force, [promise] { promise->finish(); });
    };
    if (runningSpaceScan_) {
        // The running measure ends before the session moves, so that its cancel restores what was shown
        // before it and not this folder's place.
        const std::shared_ptr<MeasureTask> task = runningSpaceScan_;
        // This only asks for the end: the task counts as running until its worker has posted back,
        // hence the wait below.
        send(ScanMachine::Event::requestCancel);
        whenFinished(task, [this, task, proceed] {
            // The waiter from startOpening() was queued earlier and has normally ended this task
            // already; the second call then returns at once.
            finishTask(task);
            proceed();
        });
    } else {
        proceed();
    }
    return promise->future();
}

void SpaceMapModel::startOpening(const std::string& path, bool force, const std::function<void()>& done) {
    SpaceMapSession::Opening opening = session_.open(path, force);
    emit sessionChanged();
    if (opening.isCached()) {
        done();
        return;
    }
    // Both fields must be set before the start event, because beginMeasure() reads the path and a
    // later restore needs the snapshot.
    measuringPath_ = path;
    snapshotBeforeScan_ = std::move(opening.restoring);
    send(ScanMachine::Event::start);
    // No task here means that the start event began no measure, so there is nothing to wait for
    // and the caller's future must finish now.
    if (!runningSpaceScan_) {
        done();
        return;
    }
    const std::shared_ptr<MeasureTask> task = runningSpaceScan_;
    whenFinished(task, [this, task, done] {
        finishTask(task);
        done();
    });
}

// Only the measure that still runs is ended here: a caller that waited for an older one leaves a newer
// measure alone.
void SpaceMapModel::finishTask(const std::shared_ptr<MeasureTask>& task) {
    if (runningSpaceScan_ != task) return;
    // Cleared before the event goes out, so that a listener which opens a folder from a signal
    // finds no measure running.
    spaceFlag_.reset();
    runningSpaceScan_.reset();
    send(ScanMachine::Event::finished);
}

void SpaceMapModel::whenFinished(const std::shared_ptr<MeasureTask>& task, std::function<void()> then) {
    if (task->finished)
        then();
    else
        task->waiters.push_back(std::move(then));
}

void SpaceMapModel::send(ScanMachine::Event event) {
    // Effects are carried out in the order given. A beginScan sets runningSpaceScan_ before send()
    // returns, which startOpening() relies on.
    const auto effects = spaceRun_.send(event, runLabel);
    for (const ScanMachine::Effect& effect : effects) {
        switch (effect.kind) {
        case ScanMachine::Effect::Kind::beginScan: beginMeasure(); break;
        case ScanMachine::Effect::Kind::signalCancel:
            if (spaceFlag_) spaceFlag_->cancel();
            break;
        case ScanMachine::Effect::Kind::commitResult:
            // pendingNodes_ is empty until the current task has delivered, so a run that ended
            // without nodes stores nothing.
            if (measuringPath_ && pendingNodes_) {
                totals_.record(*pendingNodes_);
                session_.store(*measuringPath_, *pendingNodes_);
                emit sessionChanged();
            }
            break;
        case ScanMachine::Effect::Kind::restorePrevious:
            // Not over a folder the user went to meanwhile: only the folder being measured gives way.
            if (snapshotBeforeScan_ && measuringPath_ && session_.path == *measuringPath_) {
                session_.restore(*snapshotBeforeScan_);
                emit sessionChanged();
            }
            break;
        case ScanMachine::Effect::Kind::showCancelledNotice: spaceCancelled_->show(); break;
        case ScanMachine::Effect::Kind::ignored: break;
        }
    }
    // Only now: a listener reads what the effects stored.
    emit spaceRunChanged();
}

void SpaceMapModel::beginMeasure() {
    if (!measuringPath_) return;
    spaceFlag_ = std::make_shared<CancelFlag>();
    // Leftover nodes of an earlier measure must not be committed under the new path.
    pendingNodes_.reset();
    setSpaceProgress(0);

    SpaceMap::Request request;
    request.folder = *measuringPath_;
    if (!services_.hasFullDiskAccess()) request.excluded = SpaceMapRules::unmeasuredPaths(home_);
    // Sizes recorded by earlier measures go along with the request; trash() keeps them up to date.
    request.knownSizes = totals_.entriesOf(request.folder);

    auto task = std::make_shared<MeasureTask>();
    runningSpaceScan_ = task;
    const QPointer<SpaceMapModel> self(this);
    // The measure function, request and flag are captured by value, so the worker does not read
    // members that the main thread may replace during the run.
    workers_.start([this, self, measure = measure_, request = std::move(request), flag = spaceFlag_, task,
                    progress = coalescedProgress<double>(this, [this](double value) { setSpaceProgress(value); })] {
        auto nodes = std::make_shared<const std::vector<SpaceNode>>(
            measure(request, [flag] { return flag->isCancelled(); }, progress));
        QMetaObject::invokeMethod(
            this,
            [self, task, nodes] {
                if (!self) return;
                // The nodes must be in place before the waiters run, since finishTask() leads to
                // the commit that reads them. A task that has been replaced leaves the newer one's
                // result alone.
                if (self->runningSpaceScan_ == task) self->pendingNodes_ = *nodes;
                task->finished = true;
                // Waiters hold a shared pointer to the task that stores them. Taking them out
                // breaks that cycle, so the task can be freed.
                auto waiters = std::move(task->waiters);
                task->waiters.clear();
                for (auto& waiter : waiters) waiter();
            },
            Qt::QueuedConnection);
    });
}

bool SpaceMapModel::canTrash(std::string_view path) const {
    // Both the rules for the home folder and the path policy must agree. A path that CanonicalPath
    // cannot parse is refused as well.
    if (!SpaceMapRules::canTrash(path, home_) || !policy_) return false;
    const auto parsed = CanonicalPath::parse(path);
    return parsed && !policy_->deniedMatch(*parsed);
}

QFuture<void> SpaceMapModel::trash(const SpaceNode& node) {
    if (!canTrash(node.path)) return QtFuture::makeReadyFuture();
    auto promise = startedPromise();
    auto* executing = new QFutureWatcher<CleanupResult>(this);
    connect(executing, &QFutureWatcherBase::finished, this, [this, executing, node, promise] {
        executing->deleteLater();
        const QFuture<CleanupResult> done = executing->future();
        // A cancelled run can finish without a result, and result() needs one, so the empty result
        // stands in.
        services_.onCleanupDone(done.resultCount() > 0 ? done.result() : CleanupResult::empty());
        // The totals are corrected before the reopening, because beginMeasure() reads known sizes
        // from them.
        if (isGone(node.path))
            totals_.removed(node.path, node.size);
        else
            totals_.changed(node.path);
        session_.invalidate(node.path);
        emit sessionChanged();
        auto* reopening = new QFutureWatcher<void>(this);
        connect(reopening, &QFutureWatcherBase::finished, this, [reopening, promise] {
            reopening->deleteLater();
            promise->finish();
        });
        // Reopens the folder shown at this moment, which may differ from the one shown when the
        // trash began. The caller's promise finishes only after this opening has ended.
        reopening->setFuture(open(session_.path, true));
    });
    executing->setFuture(services_.execute(
        {CleanupItem{node.path, home_, node.size, CleanupItem::Mode::trash}}, std::string(kind), std::nullopt));
    return promise->future();
}

void SpaceMapModel::clearCache() {
    session_.clearCache();
    // The recorded sizes go too, or the next measure would receive them as knownSizes.
    totals_.clear();
    emit sessionChanged();
}

QString SpaceMapModel::phaseRaw() const {
    const std::string_view raw = toRaw(spaceRun_.state.phase);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

void SpaceMapModel::setSpaceProgress(double value) {
    if (spaceProgress_ == value) return;
    spaceProgress_ = value;
    emit spaceProgressChanged();
}

} // namespace sorvane
