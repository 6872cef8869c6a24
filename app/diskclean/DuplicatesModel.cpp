/*
 * Runs two scan-and-remove cycles, one for duplicate files and one for similar photos, each with
 * its own run, groups, ticks, cancel flag and waiters. Events pass through sendDuplicates or
 * sendPhotos, and the effects that come back start a worker scan, raise the cancel flag, store new
 * groups or bring back the old ones. A worker's result is parked in a pending member first; the
 * waiters then send finished, and the run decides whether that result is stored. A removal takes
 * the ticked paths, reports through the callbacks and then asks for a new scan.
 */
#include "app/diskclean/DuplicatesModel.hpp"

#include <algorithm>
#include <atomic>
#include <expected>
#include <ranges>
#include <span>
#include <utility>

#include <QMetaObject>
#include <QPointer>

#include "app/diskclean/DuplicateRemovalPlan.hpp"
#include "app/model/Background.hpp"
#include "core/RawEnum.hpp"
#include "scanning/DuplicateFinder.hpp"
#include "scanning/DuplicateSelection.hpp"
#include "scanning/PhotoLibraryFinder.hpp"

namespace sorvane {

namespace {

// The return type is spelled out as a reference: a plain lambda would return the vector by value
// and copy each group's files whenever the transformed view is read.
constexpr auto filesOf = [](const DuplicateGroup& group) -> const std::vector<DuplicateFile>& {
    return group.files;
};
constexpr auto photosOf = [](const SimilarPhotoGroup& group) -> const std::vector<SimilarPhoto>& {
    return group.photos;
};
// Generic, so the selection rules can read both DuplicateFile and SimilarPhoto through the same
// projection.
constexpr auto pathOf = [](const auto& member) -> const std::string& { return member.path; };

// The set is ordered, so the list comes out sorted by path and without repeats, whatever order the
// ticks were made in.
QStringList listOf(const DuplicatesModel::PathSet& paths) {
    QStringList list;
    for (const std::string& path : paths) list.append(QString::fromStdString(path));
    return list;
}

// Repeats collapse and the order is lost, so writing back the same paths in another order compares
// equal in the setters and raises no signal.
DuplicatesModel::PathSet setOf(const QStringList& list) {
    DuplicatesModel::PathSet paths;
    for (const QString& path : list) paths.insert(path.toStdString());
    return paths;
}

} // namespace

// Starts no scan. The library must not be null, since the photo methods dereference it, and the
// workers share its ownership while they use it.
DuplicatesModel::DuplicatesModel(std::string home, ActivityLog activityLog, bool inertMode,
                                 std::shared_ptr<PhotoLibrary> photoLibrary, QObject* parent)
    : QObject(parent), home_(std::move(home)), activityLog_(std::move(activityLog)), inertMode_(inertMode),
      photoLibrary_(std::move(photoLibrary)) {}

DuplicatesModel::~DuplicatesModel() {
    // Scans still running stop early; their results are dropped.
    if (duplicatesFlag_) duplicatesFlag_->cancel();
    if (photosFlag_) photosFlag_->cancel();
    // The flags are raised first because this call blocks until each worker task has returned.
    // Removals and access requests take no flag, so they are waited for to their end.
    workers_.waitForDone();
}

// ---- Duplicate files ----------------------------------------------------------------------------------

void DuplicatesModel::setSelectedDuplicates(const PathSet& value) {
    // An equal value raises no signal, which also stops a two-way binding from feeding its own
    // write back in a loop.
    if (selectedDuplicates_ == value) return;
    selectedDuplicates_ = value;
    emit selectedDuplicatesChanged();
    emit selectedDuplicateBytesChanged();
}

void DuplicatesModel::setDuplicatesProgress(double value) {
    if (duplicatesProgress_ == value) return;
    duplicatesProgress_ = value;
    emit duplicatesProgressChanged();
}

void DuplicatesModel::setDuplicateGroups(const std::vector<DuplicateGroup>& value) {
    if (duplicateGroups_ == value) return;
    duplicateGroups_ = value;
    emit duplicateGroupsChanged();
    // The byte total depends on the groups as well as on the ticks, so it is announced here too,
    // even when no tick changed.
    emit selectedDuplicateBytesChanged();
}

ByteCount DuplicatesModel::selectedDuplicateBytes() const {
    std::int64_t total = 0;
    for (const DuplicateGroup& group : duplicateGroups_) {
        // The keep-one rule applies to each group alone.
        const auto chosen =
            DuplicateSelection::selectedPaths(std::span(&group.files, 1), selectedDuplicates_, pathOf);
        // The files of a group share one size, so a count is enough: two chosen paths in a group
        // of 3,000,000-byte files add 6,000,000. Ticked paths that are in no group add nothing.
        total += group.size.bytes * static_cast<std::int64_t>(chosen.size());
    }
    return ByteCount{total};
}

// The effects are carried out in the order the run returns them. The change signal goes out for
// each event, also when the run ignored it, so listeners must cope with an unchanged state.
void DuplicatesModel::sendDuplicates(ScanMachine::Event event) {
    // The run's log writes each transition to the "state" category.
    const auto effects = duplicatesRun_.send(event, "duplicates");
    using Kind = ScanMachine::Effect::Kind;
    for (const ScanMachine::Effect& effect : effects) {
        switch (effect.kind) {
        case Kind::beginScan: beginDuplicatesScan(); break;
        case Kind::signalCancel:
            // Null when no scan is running, because the end of a scan resets it.
            if (duplicatesFlag_) duplicatesFlag_->cancel();
            break;
        case Kind::commitResult:
            if (pendingDuplicates_) {
                // The groups must be stored before the ticks, since the default selection is
                // worked out from duplicateGroups_. Listeners of the groups signal therefore still
                // see the old ticks; the setter below announces the new ones if they differ.
                setDuplicateGroups(*pendingDuplicates_);
                // Also when the groups came back unchanged: the ticks start over with every group.
                setSelectedDuplicates(DuplicateSelection::defaultSelection(
                    duplicateGroups_ | std::views::transform(filesOf), pathOf));
            }
            break;
        case Kind::restorePrevious:
            if (groupsBeforeDuplicatesScan_) setDuplicateGroups(*groupsBeforeDuplicatesScan_);
            break;
        case Kind::showCancelledNotice: duplicatesCancelled_.show(); break;
        case Kind::ignored: break;
        }
    }
    // Only now: a listener reads what the effects stored.
    emit duplicatesRunChanged();
}

// Runs as the beginScan effect, inside sendDuplicates. It must leave runningDuplicatesScan_ set by
// the time it returns, because scanDuplicates looks there for the scan to wait on.
void DuplicatesModel::beginDuplicatesScan() {
    auto flag = std::make_shared<CancelFlag>();
    duplicatesFlag_ = flag;
    // This copy is what restorePrevious shows again. The pending result is cleared next, so a
    // commit cannot pick up the groups of an earlier scan.
    groupsBeforeDuplicatesScan_ = duplicateGroups_;
    pendingDuplicates_.reset();
    setDuplicatesProgress(0);

    auto scan = std::make_shared<RunningScan>();
    runningDuplicatesScan_ = scan;
    const DuplicateFinder finder = DuplicateFinder::defaultRoots(home_, ByteCount{duplicateMinimumSize});
    // The finder and the flag are captured by value: the worker reads no member directly, and its
    // flag stays valid after duplicatesFlag_ is reset or replaced.
    runInBackground(workers_, this, 
        [finder, flag, progress = coalescedProgress<double>(this, [this](double value) { setDuplicatesProgress(value); })] {
            return finder.scan([flag] { return flag->isCancelled(); }, progress);
        },
        [this, scan](const std::vector<DuplicateGroup>& found) {
            // Stored before the waiters run, because the finished event they send reads it in
            // commitResult. The exchange empties the list first, so no callback can change the
            // vector being walked, and the captured scan outlives the member that the first
            // callback resets.
            pendingDuplicates_ = found;
            for (const auto& waiter : std::exchange(scan->waiters, {})) waiter();
        });
}

// Start is sent before the running scan is looked up, since its beginScan effect is what creates
// one. If a scan was already running, the member still holds it and this call joins its waiters:
// two callers, one scan, two promises finished by the same result.
QFuture<void> DuplicatesModel::scanDuplicates() {
    sendDuplicates(ScanMachine::Event::start);
    auto promise = startedPromise();
    auto after = [this, promise] {
        // Cleared before finished is sent: a listener that asks for a scan during that event would
        // otherwise add its callback to a list already taken, and its promise would stay open.
        duplicatesFlag_.reset();
        runningDuplicatesScan_.reset();
        // A second caller of the same scan sends a finished that the run ignores.
        sendDuplicates(ScanMachine::Event::finished);
        promise->finish();
    };
    // With no running scan there is no result to wait for, so the callback runs at once and the
    // caller still gets a finished future.
    if (runningDuplicatesScan_)
        runningDuplicatesScan_->waiters.push_back(std::move(after));
    else
        after();
    return promise->future();
}

// Goes through three steps: a plan made on a worker, the runner's clean-up, then a new scan. The
// promise finishes after the last one, or as soon as the clean-up is cancelled. The groups and
// ticks are copied at the call, so later ticking does not change what is removed.
QFuture<void> DuplicatesModel::removeSelectedDuplicates() {
    auto promise = startedPromise();
    // The kept copies are checked on disk, so the plan is made off this thread.
    runInBackground(workers_, this, [groups = duplicateGroups_, selected = selectedDuplicates_,
                  home = home_] { return DuplicateRemovalPlan::make(groups, selected, home); },
                 [this, promise](const DuplicateRemovalPlan& plan) {
                     execute_(plan.items, "duplicates", std::nullopt)
                         .then(this,
                               [this, promise, skipped = plan.skipped](CleanupResult result) {
                                   // What the plan left out never reaches the runner, so it is
                                   // added to the result by hand, ahead of the runner's own
                                   // entries: two left out by the plan and one by the runner are
                                   // reported as three.
                                   result.skipped.insert(result.skipped.begin(), skipped.begin(),
                                                         skipped.end());
                                   onCleanupDone_(result);
                                   if (!skipped.empty())
                                       showError_(QStringLiteral("dup.keptChanged"), std::nullopt);
                                   // The groups are never trimmed in place: a new scan shows what is left.
                                   finishWhenDone(scanDuplicates(), this, promise);
                               })
                         .onCanceled(this, [promise] { promise->finish(); });
                 });
    return promise->future();
}

QString DuplicatesModel::duplicatesPhase() const {
    // Reads up to the terminating NUL, so the raw text of a phase has to be NUL-terminated.
    return QString::fromLatin1(toRaw(duplicatesRun_.state.phase).data());
}

QStringList DuplicatesModel::selectedDuplicatesList() const {
    return listOf(selectedDuplicates_);
}

void DuplicatesModel::setSelectedDuplicatesList(const QStringList& paths) {
    setSelectedDuplicates(setOf(paths));
}

// ---- Similar photos -----------------------------------------------------------------------------------

void DuplicatesModel::setSelectedPhotos(const PathSet& value) {
    if (selectedPhotos_ == value) return;
    selectedPhotos_ = value;
    emit selectedPhotosChanged();
    emit selectedPhotoBytesChanged();
}

void DuplicatesModel::setPhotosProgress(double value) {
    if (photosProgress_ == value) return;
    photosProgress_ = value;
    emit photosProgressChanged();
}

void DuplicatesModel::setPhotoGroups(const std::vector<SimilarPhotoGroup>& value) {
    if (photoGroups_ == value) return;
    photoGroups_ = value;
    emit photoGroupsChanged();
    emit selectedPhotoBytesChanged();
}

// The photos of a group can differ in size, so each chosen one is looked up and added, unlike the
// count times size used for files. Chosen photos of 3,000,000 and 2,000,000 bytes give 5,000,000.
ByteCount DuplicatesModel::selectedPhotoBytes() const {
    const auto chosen =
        DuplicateSelection::selectedPaths(photoGroups_ | std::views::transform(photosOf), selectedPhotos_, pathOf);
    const PathSet ids(chosen.begin(), chosen.end());
    std::int64_t total = 0;
    for (const SimilarPhotoGroup& group : photoGroups_)
        for (const SimilarPhoto& photo : group.photos)
            if (ids.contains(photo.path)) total += photo.size.bytes;
    return ByteCount{total};
}

// Same contract as sendDuplicates, on the photo members.
void DuplicatesModel::sendPhotos(ScanMachine::Event event) {
    const auto effects = photosRun_.send(event, "photos");
    using Kind = ScanMachine::Effect::Kind;
    for (const ScanMachine::Effect& effect : effects) {
        switch (effect.kind) {
        case Kind::beginScan: beginPhotosScan(); break;
        case Kind::signalCancel:
            if (photosFlag_) photosFlag_->cancel();
            break;
        case Kind::commitResult:
            if (pendingPhotos_) {
                setPhotoGroups(*pendingPhotos_);
                // Computed from photoGroups_, so it has to follow the line that stores them.
                setSelectedPhotos(DuplicateSelection::defaultSelection(
                    photoGroups_ | std::views::transform(photosOf), pathOf));
            }
            break;
        case Kind::restorePrevious:
            if (groupsBeforePhotosScan_) setPhotoGroups(*groupsBeforePhotosScan_);
            break;
        case Kind::showCancelledNotice: photosCancelled_.show(); break;
        case Kind::ignored: break;
        }
    }
    // Only now: a listener reads what the effects stored.
    emit photosRunChanged();
}

// Mirrors beginDuplicatesScan: it keeps the shown groups, drops the old pending result and leaves
// runningPhotosScan_ set for runPhotosScan.
void DuplicatesModel::beginPhotosScan() {
    auto flag = std::make_shared<CancelFlag>();
    photosFlag_ = flag;
    groupsBeforePhotosScan_ = photoGroups_;
    pendingPhotos_.reset();
    setPhotosProgress(0);

    auto scan = std::make_shared<RunningScan>();
    runningPhotosScan_ = scan;
    const PhotoLibraryFinder finder{.threshold = 0.35F, .window = 40, .limit = 5000};
    runInBackground(workers_, this, 
        [finder, flag, library = photoLibrary_, progress = coalescedProgress<double>(this, [this](double value) { setPhotosProgress(value); })] {
            // Sorting happens here on the worker. The order matters to the page, which shows a
            // limited number of groups from the front.
            auto groups = finder.find(*library, [flag] { return flag->isCancelled(); }, progress);
            // Most room first; equal groups keep the finder's order.
            std::ranges::stable_sort(groups, std::ranges::greater{},
                                     [](const SimilarPhotoGroup& group) { return group.reclaimableBytes(); });
            return groups;
        },
        [this, scan](const std::vector<SimilarPhotoGroup>& found) {
            pendingPhotos_ = found;
            for (const auto& waiter : std::exchange(scan->waiters, {})) waiter();
        });
}

QFuture<void> DuplicatesModel::scanPhotos() {
    // Returns before any event is sent, so the run, the groups and the ticks stay as they are.
    if (inertMode_) return QtFuture::makeReadyFuture();
    auto promise = startedPromise();
    if (PhotoLibraryFinder::isAuthorized(*photoLibrary_)) {
        runPhotosScan(promise);
        return promise->future();
    }
    // Asking may wait for the user, so it happens off this thread.
    runInBackground(workers_, this, [library = photoLibrary_] { return PhotoLibraryFinder::requestAccess(*library); },
                 [this, promise](bool granted) {
                     if (granted) {
                         runPhotosScan(promise);
                         return;
                     }
                     // Start was never sent, so the page keeps its earlier state and the alert is
                     // the one sign of the refusal. The promise is finished all the same, or a
                     // caller would wait forever.
                     showError_(QStringLiteral("dup.photosDenied"), std::nullopt);
                     promise->finish();
                 });
    return promise->future();
}

// Takes the promise from scanPhotos, whose future may have been handed out long before access was
// granted. Start comes before the lookup of the running scan, as in scanDuplicates.
void DuplicatesModel::runPhotosScan(const std::shared_ptr<QPromise<void>>& promise) {
    sendPhotos(ScanMachine::Event::start);
    auto after = [this, promise] {
        photosFlag_.reset();
        runningPhotosScan_.reset();
        sendPhotos(ScanMachine::Event::finished);
        promise->finish();
    };
    if (runningPhotosScan_)
        runningPhotosScan_->waiters.push_back(std::move(after));
    else
        after();
}

// The keep-one rule is applied first, then paths outside the photo library are passed over. The
// chosen photos are copied with their sizes, because the log entry needs them after the deletion.
QFuture<void> DuplicatesModel::removeSelectedPhotos() {
    const auto chosenPaths =
        DuplicateSelection::selectedPaths(photoGroups_ | std::views::transform(photosOf), selectedPhotos_, pathOf);
    const PathSet ids(chosenPaths.begin(), chosenPaths.end());
    std::vector<SimilarPhoto> libraryPhotos;
    for (const SimilarPhotoGroup& group : photoGroups_)
        for (const SimilarPhoto& photo : group.photos)
            if (ids.contains(photo.path) && isPhotoLibraryPath(photo.path)) libraryPhotos.push_back(photo);

    auto promise = startedPromise();
    // These cases delete nothing but still go through finishPhotoRemoval, so the caller sees the
    // same ending as after a real removal.
    if (libraryPhotos.empty() || inertMode_ || isDryRun_()) {
        // A dry run reports what it would have moved to the Trash, as the runner does for the rest.
        if (!libraryPhotos.empty()) {
            std::int64_t trashed = 0;
            for (const SimilarPhoto& photo : libraryPhotos) trashed += photo.size.bytes;
            (void)activityLog_.append(ActivityLog::Entry{
                .date = std::chrono::system_clock::now(),
                .kind = "photos",
                .removedItems = static_cast<std::int64_t>(libraryPhotos.size()),
                .freedBytes = 0,
                .skippedItems = 0,
                .dryRun = true,
                .detail = std::nullopt,
                .trashedBytes = trashed,
            });
        }
        finishPhotoRemoval(promise);
        return promise->future();
    }
    std::vector<std::string> paths;
    for (const SimilarPhoto& photo : libraryPhotos) paths.push_back(photo.path);
    // Logged with the removal on the worker: a call queued to the model would be lost if the model went
    // first.
    runInBackground(
        workers_, this,
        [library = photoLibrary_, paths, libraryPhotos, log = activityLog_, dryRun = isDryRun_()] {
            // On failure the error carries the identifiers of the photos already gone, and these
            // are matched below against each path's local identifier. With three photos and a
            // failure after the first, one is logged as removed and two as skipped.
            auto deleted = PhotoLibraryFinder::deletePhotos(*library, paths);
            // The Trash takes photos one by one, so a failure can come after some have gone: those are
            // recorded all the same.
            std::set<std::string> removed;
            for (const SimilarPhoto& photo : libraryPhotos) {
                const std::string identifier = PhotoLibraryFinder::localIdentifier(photo.path);
                if (deleted ||
                    std::ranges::find(deleted.error().removed, identifier) != deleted.error().removed.end())
                    removed.insert(photo.path);
            }
            // When nothing was removed, no entry is written.
            if (!removed.empty()) {
                // Photos go to the Trash: nothing is freed until it is emptied.
                std::int64_t trashed = 0;
                for (const SimilarPhoto& photo : libraryPhotos)
                    if (removed.contains(photo.path)) trashed += photo.size.bytes;
                // The photos' one line: the runner, asked below with nothing, writes none. A failed append
                // is not worth an alert.
                (void)log.append(ActivityLog::Entry{
                    .date = std::chrono::system_clock::now(),
                    .kind = "photos",
                    .removedItems = static_cast<std::int64_t>(removed.size()),
                    .freedBytes = 0,
                    .skippedItems = static_cast<std::int64_t>(libraryPhotos.size() - removed.size()),
                    .dryRun = dryRun,
                    .detail = std::nullopt,
                    .trashedBytes = trashed,
                });
            }
            return deleted;
        },
        [this, promise](const std::expected<void, PhotoLibraryError>& deleted) {
            // A failure raises the alert and then carries on: the new scan is what brings the
            // shown groups in line with the library.
            if (!deleted) showError_(QStringLiteral("dup.photosTrashFailed"), std::nullopt);
            finishPhotoRemoval(promise);
        });
    return promise->future();
}

// The runner gets an empty item list, since the photos were already dealt with. Its result goes to
// onCleanupDone_ before the scan starts, and the promise finishes with that scan or when the
// runner's future is cancelled.
void DuplicatesModel::finishPhotoRemoval(const std::shared_ptr<QPromise<void>>& promise) {
    execute_({}, "photos", std::nullopt)
        .then(this,
              [this, promise](const CleanupResult& result) {
                  onCleanupDone_(result);
                  finishWhenDone(scanPhotos(), this, promise);
              })
        .onCanceled(this, [promise] { promise->finish(); });
}

QString DuplicatesModel::photosPhase() const {
    return QString::fromLatin1(toRaw(photosRun_.state.phase).data());
}

QStringList DuplicatesModel::selectedPhotosList() const {
    return listOf(selectedPhotos_);
}

void DuplicatesModel::setSelectedPhotosList(const QStringList& paths) {
    setSelectedPhotos(setOf(paths));
}

} // namespace sorvane
