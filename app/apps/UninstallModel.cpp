/*
 * Lists the installed applications, looks up what each would leave behind, and removes the ticked
 * ones through an injected executor. Two state machines steer it: sendApps() drives the scan and
 * send() the uninstall flow, and both act on the effects they get back. Slow work goes through
 * inBackground() to the model's own pool and lands as queued calls on the model's thread, where
 * list and caches change. A removal waits for pending leftover searches, fixes its plan, sorts the
 * executor's skips and ends with a new scan(). While watching, folder changes lead to that same
 * scan() through a timer.
 */
#include "app/apps/UninstallModel.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <utility>

#include <sys/stat.h>

#include <QMetaObject>
#include <QPointer>
#include <QScopeGuard>

#include "core/CanonicalPath.hpp"
#include "core/RawEnum.hpp"
#include "core/Unicode.hpp"
#include "scanning/AppInventoryRules.hpp"
#include "scanning/LeftoverSearch.hpp"
#include "scanning/UninstallRequest.hpp"

namespace sorvane {

namespace {

constexpr std::string_view flowLabel = "uninstallFlow";

// Shared because QPromise can only be moved, while the callbacks that finish it are stored in
// std::function, which needs copyable captures. It is started at once, so its future counts as
// running until some callback calls finish().
std::shared_ptr<QPromise<void>> newPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

// One key for every text that names a place: links resolved, then the platform's comparison key. The
// executor reports the paths it was given, but a walk names what it left below them, and a link in an
// application's path must not hide that its bundle stayed.
std::vector<std::string> placeKey(const std::string& path) {
    const std::string resolved = UninstallRequest::resolvedPath(path);
    if (auto canonical = CanonicalPath::parse(resolved)) return canonical->comparisonKey();
    // A path that does not parse still gets a key, its resolved text as the single element, so it
    // can match another skip or item spelled the same way.
    return {resolved};
}

// Nothing at all there any more: what was listed went by other means, it did not change.
bool isGone(const std::string& path) {
    struct stat status {};
    // lstat does not follow a final link, so a dangling link still counts as present. Only ENOENT
    // means gone: any other error, such as a folder that may not be read, leaves the path counted
    // as still there.
    return ::lstat(path.c_str(), &status) != 0 && errno == ENOENT;
}

QStringList listOf(const auto& paths) {
    QStringList list;
    for (const std::string& path : paths) list.append(QString::fromStdString(path));
    return list;
}

} // namespace

UninstallModel::UninstallModel(std::string home, AppInventory inventory, VendorUninstaller vendor,
                               std::shared_ptr<const RunningAppsProviding> runningApps, QObject* parent)
    : QObject(parent), home_(std::move(home)), inventory_(std::move(inventory)), vendor_(std::move(vendor)),
      runningApps_(std::move(runningApps)) {
    // Starting a running timer restarts it, so a burst ends in one call: changes at 0, 300 and 700
    // ms fire settled() once, at 1500 ms.
    settle_.setSingleShot(true);
    settle_.setInterval(std::chrono::milliseconds(800));
    connect(&settle_, &QTimer::timeout, this, [this] { settled(); });
    runningPoll_.setInterval(std::chrono::seconds(2));
    connect(&runningPoll_, &QTimer::timeout, this, [this] {
        // Compared with the set from the last look, so runningChanged goes out only on a
        // difference. Once the set is empty the poll stops, and setWatching() or the end of a scan
        // starts it again.
        auto now = runningPaths();
        if (now == lastRunning_) return;
        lastRunning_ = std::move(now);
        // Only a row that says "running" needs to be told when its program quits.
        if (lastRunning_.empty()) runningPoll_.stop();
        emit runningChanged();
    });
}

UninstallModel::~UninstallModel() {
    // Workers use this as the target of their queued calls, so the object must outlive them. Calls
    // already posted but not yet delivered are dropped by Qt together with the object.
    workers_.waitForDone();
}

// Work runs off the model's thread and must therefore carry copies of whatever it reads. Its
// result moves into a queued call, and then receives it as a const reference on the model's
// thread, where members may be touched without locks.
template <class Work, class Then> void UninstallModel::inBackground(Work work, Then then) {
    QPointer<UninstallModel> self(this);
    workers_.start([this, self, work = std::move(work), then = std::move(then)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            this,
            [self, then, result = std::move(result)] {
                if (self) then(result);
            },
            Qt::QueuedConnection);
    });
}

// Returns a pointer into apps_, or null when the path is not listed. The pointer is good only
// until setApps() replaces the list, so do not keep it across a scan or hand it to a worker.
const InstalledApp* UninstallModel::app(const std::string& path) const {
    const auto found = std::ranges::find(apps_, path, &InstalledApp::path);
    return found == apps_.end() ? nullptr : &*found;
}

void UninstallModel::setApps(const std::vector<InstalledApp>& value) {
    if (apps_ == value) return;
    apps_ = value;
    emit appsChanged();
}

void UninstallModel::setScanDone(std::int64_t value) {
    if (scanDone_ == value) return;
    scanDone_ = value;
    emit scanDoneChanged();
}

void UninstallModel::setScanTotal(std::int64_t value) {
    if (scanTotal_ == value) return;
    scanTotal_ = value;
    emit scanTotalChanged();
}

void UninstallModel::setDeselectedLeftovers(const PathSet& value) {
    if (deselectedLeftovers_ == value) return;
    deselectedLeftovers_ = value;
    emit deselectedLeftoversChanged();
}

void UninstallModel::setLeftoverTicked(const QString& path, bool ticked) {
    // The set holds the unticked paths, so ticking erases and unticking inserts. Editing a copy
    // lets setDeselectedLeftovers() compare old with new and stay silent when nothing changed.
    PathSet next = deselectedLeftovers_;
    if (ticked)
        next.erase(path.toStdString());
    else
        next.insert(path.toStdString());
    setDeselectedLeftovers(next);
}

// ---- The application scan ----------------------------------------------------------------------------

void UninstallModel::sendApps(ScanMachine::Event event) {
    const auto effects = appsRun_.send(event, "apps");
    for (const ScanMachine::Effect& effect : effects) {
        if (effect.kind == ScanMachine::Effect::Kind::beginScan) startScanTask();
        if (effect.kind == ScanMachine::Effect::Kind::commitResult && pendingApps_) {
            // Stored before setApps(), because listeners of appsChanged may ask canRemove(), which
            // reads this flag for packages.
            packageManagerAvailable_ = pendingPackageManager_;
            setApps(*pendingApps_);
        }
    }
    // Only now: a listener reads what the effects stored.
    emit appsRunChanged();
}

void UninstallModel::startScanTask() {
    pendingApps_.reset();
    setScanDone(0);
    setScanTotal(0);
    // Callers that arrive during the scan add their waiters to this object. The result callback
    // holds it too, so it reaches the waiters of its own scan whatever runningAppsScan_ points to
    // by then.
    auto scan = std::make_shared<RunningScan>();
    runningAppsScan_ = scan;
    QPointer<UninstallModel> self(this);
    inBackground(
        [this, self, inventory = inventory_, remover = packageRemover_] {
            auto listed = inventory.applications(true, [this, self](std::int64_t done, std::int64_t total) {
                // Progress is reported from inside the worker's call, so it is posted to the
                // model's thread instead of setting the counters directly.
                QMetaObject::invokeMethod(
                    this,
                    [self, done, total] {
                        if (!self) return;
                        self->setScanDone(done);
                        self->setScanTotal(total);
                        self->onScanProgress_(done, total);
                    },
                    Qt::QueuedConnection);
            });
            std::erase_if(listed,
                          [](const InstalledApp& app) { return InstalledApp::isProtectedIdentifier(app.bundleIdentifier); });
            const bool packaged = std::ranges::any_of(
                listed, [](const InstalledApp& app) { return app.kind == InstalledApp::Kind::package; });
            // The remover is asked only when the list holds a package and a remover is set.
            // Otherwise the answer is false, and committing it also clears a true left from an
            // earlier scan.
            const bool available = packaged && remover && remover->available();
            return std::pair{std::move(listed), available};
        },
        [this, scan](const std::pair<std::vector<InstalledApp>, bool>& listed) {
            // The result must be in place before the waiters run, since they send the finished
            // event whose commit effect reads it. The waiters are swapped out first, so the loop
            // walks a vector nobody else can grow.
            pendingApps_ = listed.first;
            pendingPackageManager_ = listed.second;
            for (const auto& waiter : std::exchange(scan->waiters, {})) waiter();
        });
}

QFuture<void> UninstallModel::scan() {
    // When the machine answers with beginScan, startScanTask() has set runningAppsScan_ before
    // this call returns. The check further down then finds either that new scan or one already
    // under way.
    sendApps(ScanMachine::Event::start);
    auto promise = newPromise();
    auto after = [this, promise] {
        runningAppsScan_.reset();
        sendApps(ScanMachine::Event::finished);
        UninstallFlow::AppSet ids;
        for (const auto& app : apps_) ids.insert(app.path);
        // Sent after the commit, so the flow learns the paths of the new list. untickUnremovable()
        // has to follow, as it judges the ticks by the new list and the new package manager
        // answer.
        send(UninstallFlow::Event::listLoaded(ids));
        untickUnremovable();
        const auto before = leftoversByApp_.size();
        std::erase_if(leftoversByApp_, [&](const auto& entry) { return !ids.contains(entry.first); });
        // Erasing can only shrink the map, so an unchanged size proves that nothing was dropped
        // and no signal is due.
        if (leftoversByApp_.size() != before) emit leftoversByAppChanged();
        if (watching()) {
            lastRunning_ = runningPaths();
            if (!lastRunning_.empty()) runningPoll_.start();
        }
        runQueuedScan();
        // Finished last, so whoever waits on the future finds the list, the ticks and the leftover
        // cache already brought up to date.
        promise->finish();
    };
    // With no scan object after the start event there is nothing to wait for, and the closing
    // steps run at once on the list as it stands.
    if (runningAppsScan_)
        runningAppsScan_->waiters.push_back(std::move(after));
    else
        after();
    return promise->future();
}

void UninstallModel::untickUnremovable() {
    if (removing()) return;
    // A copy, because each toggle changes the checked set while this loop walks it. Every path
    // here is ticked, so toggling it unticks it. Paths no longer listed are passed over.
    const auto checked = flowRun_.state.checked;
    for (const auto& path : checked) {
        const InstalledApp* listed = app(path);
        if (listed != nullptr && !canRemove(*listed)) send(UninstallFlow::Event::toggleChecked(path));
    }
}

// ---- Following the disk while the page is shown --------------------------------------------------------

void UninstallModel::setWatching(bool on) {
    // The watcher's existence is the on/off state itself. Switching off also stops both timers and
    // forgets a queued scan, so no scan starts for a page that is no longer shown.
    if (on == watching()) return;
    if (!on) {
        watcher_.reset();
        settle_.stop();
        runningPoll_.stop();
        scanQueued_ = false;
        return;
    }
    watcher_ = std::make_unique<QFileSystemWatcher>();
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    rewatch();
    lastRunning_ = runningPaths();
    if (!lastRunning_.empty()) runningPoll_.start();
}

QStringList UninstallModel::watchedFolders() const {
    QStringList folders;
    namespace fs = std::filesystem;
    // With orParent a missing folder is replaced by its parent, whose change signal tells when the
    // folder is created. The error_code overloads keep an unreadable path from throwing: it counts
    // as no folder.
    const auto add = [&](const fs::path& folder, bool orParent) {
        std::error_code error;
        if (fs::is_directory(folder, error)) {
            folders.append(QString::fromStdString(folder.string()));
        } else if (orParent && fs::is_directory(folder.parent_path(), error)) {
            folders.append(QString::fromStdString(folder.parent_path().string()));
        }
    };
    for (const auto& folder : inventory_.applicationDirectories) add(folder, false);
    if (inventory_.desktopEntries) {
        for (const auto& folder : inventory_.desktopEntries->applicationFolders()) add(folder, true);
    }
    // dpkg replaces its status file by renaming a new one over it: its folder sees every change.
    if (inventory_.packageRoot) add(*inventory_.packageRoot / "var/lib/dpkg", false);
    // Several missing folders may share one parent, which would otherwise be listed more than
    // once.
    folders.removeDuplicates();
    return folders;
}

// Changes only the difference, so folders that stay keep their watch: held A and B with wanted B
// and C removes A and adds C. Qt drops a watched folder that is deleted, so one created again
// shows up here as added. The empty checks avoid Qt's warning about empty lists.
void UninstallModel::rewatch() {
    if (!watcher_) return;
    const QStringList wanted = watchedFolders();
    const QStringList held = watcher_->directories();
    QStringList gone;
    for (const auto& folder : held) {
        if (!wanted.contains(folder)) gone.append(folder);
    }
    if (!gone.isEmpty()) watcher_->removePaths(gone);
    QStringList added;
    for (const auto& folder : wanted) {
        if (!held.contains(folder)) added.append(folder);
    }
    if (!added.isEmpty()) watcher_->addPaths(added);
}

void UninstallModel::settled() {
    if (!watching()) return;
    // Done before the scan is put off, since the change may have been a folder appearing whose
    // contents need watching from now on.
    rewatch();
    if (appsRun_.state.phase == ScanPhase::working || removing()) {
        // One flag stands for any number of changes, so those that arrive during a scan or removal
        // lead to a single later scan.
        scanQueued_ = true;
        return;
    }
    scan();
}

void UninstallModel::runQueuedScan() {
    // The flag stays set when a scan ends during a removal. The removal ends with a scan of its
    // own, which comes back here. Restarting the timer rather than scanning directly gives the
    // disk another quiet period and passes through settled() again.
    if (!scanQueued_ || removing() || !watching()) return;
    scanQueued_ = false;
    settle_.start();
}

// ---- The flow -----------------------------------------------------------------------------------------

std::vector<UninstallFlow::Effect> UninstallModel::send(const UninstallFlow::Event& event) {
    // The new state is announced before the effects are carried out. The effects are also
    // returned, because remove() must see whether beginRemoval is among them.
    auto effects = flowRun_.send(event, flowLabel);
    emit flowRunChanged();
    for (const auto& effect : effects) {
        if (effect.kind == UninstallFlow::Effect::Kind::loadLeftovers) loadLeftovers(effect.app);
        if (effect.kind == UninstallFlow::Effect::Kind::showFailure)
            showError_(QStringLiteral("uninstall.failed"), std::nullopt);
    }
    return effects;
}

void UninstallModel::toggleChecked(const QString& path) {
    send(UninstallFlow::Event::toggleChecked(path.toStdString()));
}

void UninstallModel::toggleExpanded(const QString& path) {
    send(UninstallFlow::Event::toggleExpanded(path.toStdString()));
}

void UninstallModel::close() {
    send(UninstallFlow::Event::close());
}

void UninstallModel::loadLeftovers(const std::string& path) {
    // A cached result is reused until scan() drops its application or a removal with skips clears
    // it. The loading entry keeps a second tick or expand from starting the same search twice.
    if (leftoversByApp_.contains(path) || loading_.contains(path)) return;
    const InstalledApp* listed = app(path);
    if (listed == nullptr) return;
    loading_.insert(path);
    emit leftoversLoadingChanged();
    // Copies: the list may change while the search runs.
    inBackground(
        [search = LeftoverSearch::forApp(home_, *listed, apps_, inventory_.xdg), vendor = vendor_, target = *listed] {
            return Found{search.run(), vendor.find(target)};
        },
        [this, path](const Found& found) { landLeftovers(path, found); });
}

void UninstallModel::landLeftovers(const std::string& path, const Found& found) {
    loading_.erase(path);
    emit leftoversLoadingChanged();
    // Runs on every way out, the early return included, so a waiting remove() is released even
    // when this result is thrown away. Being a scope guard it acts after the caches are filled and
    // announced. The swap matters because a released remove() may find new searches pending and
    // queue itself again.
    const auto release = qScopeGuard([this] {
        if (leftoversPending()) return;
        for (const auto& waiter : std::exchange(afterLeftovers_, {})) waiter();
    });
    // Only an application that left the list by other means (a rescan no longer finds it) loses its result:
    // a removal never starts while a ticked application's search runs.
    if (leftoversByApp_.contains(path) || app(path) == nullptr) return;
    // Starts from the user's present choices and adds the possible matches, so what was unticked
    // earlier stays unticked. Both members are assigned before any signal goes out.
    PathSet deselected = deselectedLeftovers_;
    deselected.merge(AppInventoryRules::possibleMatchPaths(found.leftovers));
    // Unticked before anyone can see them, so no plan ever holds a possible match unasked.
    deselectedLeftovers_ = std::move(deselected);
    leftoversByApp_[path] = found.leftovers;
    bool vendorChanged = false;
    if (found.vendor) {
        // A path seen for the first time gets an empty entry here, so a found uninstaller differs
        // from it and counts as a change. The same uninstaller found again stays silent.
        auto& slot = vendorUninstallers_[path];
        vendorChanged = slot != *found.vendor;
        slot = *found.vendor;
    } else {
        vendorChanged = vendorUninstallers_.erase(path) > 0;
    }
    emit deselectedLeftoversChanged();
    emit leftoversByAppChanged();
    if (vendorChanged) emit vendorUninstallersChanged();
}

QFuture<void> UninstallModel::open(const std::vector<std::string>& paths) {
    auto promise = newPromise();
    auto resolveAndOpen = [this, paths, promise] {
        const auto resolved = UninstallRequest::resolve(paths, apps_);
        for (const auto& found : resolved) {
            if (canRemove(found) && !isRunning(found)) send(UninstallFlow::Event::check(found.path));
        }
        // The event is a toggle, so it is not sent for a row that is already open, which it would
        // flip.
        if (!resolved.empty() && flowRun_.state.expanded != resolved.front().path)
            send(UninstallFlow::Event::toggleExpanded(resolved.front().path));
        promise->finish();
    };
    // Only a finished scan has a list to resolve the paths against. Otherwise scan() starts one or
    // joins the one running, and the paths are resolved against its result.
    if (appsRun_.state.phase == ScanPhase::done) {
        resolveAndOpen();
    } else {
        scan().then(this, resolveAndOpen);
    }
    return promise->future();
}

// ---- Removal ------------------------------------------------------------------------------------------

UninstallPlanner::Plan UninstallModel::plan() const {
    std::vector<UninstallPlanner::Entry> entries;
    // Walking the list rather than the ticks gives the plan the list's order and leaves out a
    // ticked path that is no longer listed.
    for (const auto& listed : apps_) {
        if (!flowRun_.state.checked.contains(listed.path)) continue;
        const auto leftovers = leftoversByApp_.find(listed.path);
        entries.push_back({listed, leftovers == leftoversByApp_.end() ? std::vector<Leftover>{} : leftovers->second});
    }
    const std::unordered_set<std::string> deselected(deselectedLeftovers_.begin(), deselectedLeftovers_.end());
    return UninstallPlanner::plan(entries, deselected, [this](const InstalledApp& candidate) { return isRunning(candidate); });
}

bool UninstallModel::leftoversPending() const {
    return std::ranges::any_of(flowRun_.state.checked, [this](const std::string& path) {
        // A ticked path that is neither cached nor listed does not count as pending:
        // loadLeftovers() refuses it, so waiting for it would never end.
        return loading_.contains(path) || (!leftoversByApp_.contains(path) && app(path) != nullptr);
    });
}

QFuture<void> UninstallModel::remove() {
    if (leftoversPending()) {
        auto promise = newPromise();
        // A ticked application without a search under way gets one now.
        for (const auto& path : flowRun_.state.checked) loadLeftovers(path);
        // Calls remove() afresh, so the plan is built from the ticks as they are once the searches
        // have landed, not as they were at the click. The caller's promise finishes with that
        // inner removal.
        afterLeftovers_.push_back([this, promise] { remove().then(this, [promise] { promise->finish(); }); });
        return promise->future();
    }
    const auto planned = plan();
    if (planned.items.empty()) return QtFuture::makeReadyFuture();
    // The previous outcome is cleared before the new removal starts, and one lastKeptChanged
    // stands for all of these members.
    if (!lastKept_.empty() || lastResult_ || packageWork_ || !lastGone_.empty()) {
        lastKept_.clear();
        lastGone_.clear();
        lastRemoved_.clear();
        lastResult_.reset();
        packageWork_.reset();
        emit lastKeptChanged();
    }
    const auto effects = send(UninstallFlow::Event::startRemoval());
    // The flow has the last word: without beginRemoval among its effects nothing is executed,
    // although the plan was not empty.
    if (std::ranges::none_of(effects, [](const auto& effect) {
            return effect.kind == UninstallFlow::Effect::Kind::beginRemoval;
        })) {
        return QtFuture::makeReadyFuture();
    }
    auto promise = newPromise();
    // The plan is captured by value, so the result is judged by what was handed over even if list
    // or ticks change meanwhile. Its apps and appItems are read by the same index.
    execute_(planned.items, "uninstall", removalDetail(planned.apps))
        .then(this,
              [this, promise, planned](const CleanupResult& result) {
                  onCleanupDone_(result);
                  // Unstarted is a subset of skipped: a skip for "unfinished" lands in both sets,
                  // one for "changed" only in the first.
                  std::set<std::vector<std::string>> skipped;
                  std::set<std::vector<std::string>> unstarted;
                  for (const auto& skip : result.skipped) {
                      skipped.insert(placeKey(skip.path));
                      if (skip.reason == "unfinished") unstarted.insert(placeKey(skip.path));
                  }
                  UninstallFlow::AppSet failed;
                  lastRemoved_.clear();
                  lastGone_.clear();
                  // Each application gets one of four outcomes. Skipped and no longer on disk:
                  // lastGone_. Skipped as "unfinished": neither failed nor removed. Skipped for
                  // another reason: failed. Not skipped: lastRemoved_.
                  for (std::size_t i = 0; i < planned.apps.size(); ++i) {
                      const auto key = placeKey(planned.appItems[i]);
                      // Removed outside meanwhile: nothing failed, and nothing here removed it.
                      if (skipped.contains(key) && isGone(planned.appItems[i])) {
                          lastGone_.push_back(planned.apps[i]);
                          continue;
                      }
                      // Not begun is not failed: the page says what to finish first.
                      if (skipped.contains(key) && !unstarted.contains(key)) failed.insert(planned.apps[i].path);
                      if (skipped.contains(key)) continue;
                      // Named by what went: the program's folder when that went with it.
                      lastRemoved_.push_back(planned.apps[i]);
                      lastRemoved_.back().path = planned.appItems[i];
                  }
                  lastKept_.clear();
                  for (const auto& skip : result.skipped) {
                      // Only a "changed" skip is dropped when its path has vanished. Other reasons
                      // stay in the list even if the path is gone.
                      if (skip.reason == "changed" && isGone(skip.path)) continue;
                      lastKept_.push_back(skip);
                  }
                  lastResult_ = result;
                  if (!unstarted.empty()) {
                      // Set to an empty value first, as a mark that an answer is awaited. The next
                      // remove() resets it, and the callback then finds no value and drops its
                      // answer.
                      packageWork_.emplace();
                      inBackground([root = inventory_.packageRoot.value_or("/")] { return DebianPackages::pendingWork(root); },
                                   [this](const DebianPackages::PendingWork& work) {
                                       // A later removal has its own reasons.
                                       if (!packageWork_) return;
                                       packageWork_ = work;
                                       emit lastKeptChanged();
                                   });
                  }
                  emit lastKeptChanged();
                  // What was left may have changed under the applications that stay: look again next time.
                  if (!result.skipped.empty()) {
                      // With the cache entry gone, an application still ticked counts as pending,
                      // so the next remove() searches again before it plans.
                      for (const auto& removed : planned.apps) leftoversByApp_.erase(removed.path);
                      emit leftoversByAppChanged();
                  }
                  // Must come before the scan: untickUnremovable() and runQueuedScan() both return
                  // early while the flow is still removing.
                  send(UninstallFlow::Event::removalFinished(std::move(failed)));
                  scan().then(this, [promise] { promise->finish(); });
              })
        .onCanceled(this, [promise] { promise->finish(); });
    return promise->future();
}

std::unordered_set<std::string> UninstallModel::runningIds() const {
    std::unordered_set<std::string> running;
    // Without a provider nothing counts as running. Ids are lowercased here and again in runsIn(),
    // which makes the comparison ignore case.
    if (!runningApps_) return running;
    for (const auto& id : runningApps_->runningBundleIdentifiers()) running.insert(unicode::lowercased(id));
    return running;
}

bool UninstallModel::runsIn(const InstalledApp& candidate, const std::unordered_set<std::string>& running) {
    if (running.contains(unicode::lowercased(candidate.bundleIdentifier))) return true;
    if (candidate.kind != InstalledApp::Kind::appImage && candidate.kind != InstalledApp::Kind::homeProgram)
        return false;
    // These two kinds are also matched by file name: for "/opt/x/Foo.AppImage" the last slash is
    // at 6, so the text from 7 on is compared as "foo.appimage". A path without a slash is
    // compared whole.
    const auto slash = candidate.path.rfind('/');
    return running.contains(unicode::lowercased(candidate.path.substr(slash == std::string::npos ? 0 : slash + 1)));
}

bool UninstallModel::isRunning(const InstalledApp& candidate) const {
    return runsIn(candidate, runningIds());
}

UninstallModel::PathSet UninstallModel::runningPaths() const {
    const auto running = runningIds();
    PathSet paths;
    for (const auto& listed : apps_) {
        if (runsIn(listed, running)) paths.insert(listed.path);
    }
    return paths;
}

bool UninstallModel::canRemove(const InstalledApp& candidate) const {
    return !candidate.isProtected() &&
           (candidate.kind != InstalledApp::Kind::package || packageManagerAvailable_);
}

bool UninstallModel::isRunningPath(const QString& path) const {
    const InstalledApp* listed = app(path.toStdString());
    return listed != nullptr && isRunning(*listed);
}

bool UninstallModel::canOpenVendorUninstaller(const std::string& path) const {
    const auto found = vendorUninstallers_.find(path);
    return launcher_ && found != vendorUninstallers_.end() && found->second.ends_with(".desktop");
}

void UninstallModel::openVendorUninstaller(const QString& path) {
    // This check also guarantees that the at() below finds its entry.
    if (!canOpenVendorUninstaller(path.toStdString())) return;
    // The entry's own command line is the launcher's to read; it is never run from here.
    QThreadPool::globalInstance()->start([launcher = launcher_, entry = vendorUninstallers_.at(path.toStdString())] {
        (void)launcher->run("/usr/bin/gio", {"launch", entry});
    });
}

std::string UninstallModel::removalDetail(const std::vector<InstalledApp>& apps) {
    std::string detail;
    // Three names are shown in full, while four or more show three and the ellipsis: A, B, C, D
    // gives "A, B, C, …". An empty list gives an empty string.
    const std::size_t shown = apps.size() < 4 ? apps.size() : 3;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) detail += ", ";
        detail += apps[i].name;
    }
    if (apps.size() >= 4) detail += ", \u2026";
    return detail;
}

int UninstallModel::unusedAppsCount() const {
    // Counted against the current time on each call, while QML reads it again only when
    // appsChanged is emitted.
    return static_cast<int>(AppInventoryRules::unusedApps(apps_, std::chrono::system_clock::now()).size());
}

QString UninstallModel::appsPhase() const {
    // Only the pointer is passed on, so the raw text has to be null-terminated Latin-1.
    return QString::fromLatin1(toRaw(appsRun_.state.phase).data());
}

QStringList UninstallModel::checkedList() const {
    return listOf(flowRun_.state.checked);
}

QString UninstallModel::expandedPath() const {
    // QML gets an empty string when no row is open.
    return QString::fromStdString(flowRun_.state.expanded.value_or(std::string()));
}

QStringList UninstallModel::deselectedLeftoversList() const {
    return listOf(deselectedLeftovers_);
}

} // namespace sorvane
