// The large-files page's state and operations: the scan, and trashing or moving the ticked files.
#include <algorithm>
#include <utility>

#include <QLoggingCategory>
#include <QPromise>

#include "app/model/AppModel.hpp"
#include "app/model/TextFormatting.hpp"
#include "cleanup/FileMover.hpp"
#include "cleanup/RealFileCopier.hpp"
#include "cleanup/VolumeFreeSpace.hpp"
#include "scanning/LargeFileScanner.hpp"

namespace sorvane {

// The running scan: callers that wait for its end, in call order.
struct AppModel::LargeFilesScan {
    // Each is called once, when the worker's result is in. The completion closure shares ownership
    // of this struct, so the list outlives the first waiter's reset of runningLargeFilesScan_.
    std::vector<std::function<void()>> waiters;
};

namespace {

Q_LOGGING_CATEGORY(largeFilesLog, "largeFiles")

constexpr std::string_view largeFilesKind = "large-files";

LargeFileRules::PathSet pathsOf(const std::vector<LargeFile>& files) {
    LargeFileRules::PathSet paths;
    for (const LargeFile& file : files) paths.insert(file.path);
    return paths;
}

LargeFileRules::PathSet skippedPaths(const CleanupResult& result) {
    LargeFileRules::PathSet paths;
    for (const CleanupResult::Skip& skip : result.skipped) paths.insert(skip.path);
    return paths;
}

// Keeps the order of the list; a ticked path that has no row in it is left out.
std::vector<LargeFile> ticked(const std::vector<LargeFile>& files, const LargeFileRules::PathSet& selected) {
    std::vector<LargeFile> picked;
    std::ranges::copy_if(files, std::back_inserter(picked),
                         [&](const LargeFile& file) { return selected.contains(file.path); });
    return picked;
}

} // namespace

// Like the setters below, stores before it emits, so a listener reads the new value, and stays
// silent when nothing changed.
void AppModel::setLargeFiles(const std::vector<LargeFile>& value) {
    if (largeFiles_ == value) return;
    largeFiles_ = value;
    emit largeFilesChanged();
}

void AppModel::setSelectedLargeFiles(const LargeFileRules::PathSet& value) {
    if (selectedLargeFiles_ == value) return;
    selectedLargeFiles_ = value;
    emit selectedLargeFilesChanged();
}

// Starts no scan itself: beginLargeFilesScan copies the minimum when it builds the scanner, so a
// scan under way keeps the one it began with.
void AppModel::setLargeFileMinimum(qint64 value) {
    if (largeFileMinimum_ == value) return;
    largeFileMinimum_ = value;
    emit largeFileMinimumChanged();
}

// The scan does not depend on the age; its scanner gets only the home folder and the minimum size.
void AppModel::setLargeFileAgeYears(int value) {
    if (largeFileAgeYears_ == value) return;
    largeFileAgeYears_ = value;
    emit largeFileAgeYearsChanged();
}

void AppModel::setLargeFilesMoveNotice(const QString& value) {
    if (largeFilesMoveNotice_ == value) return;
    largeFilesMoveNotice_ = value;
    emit largeFilesMoveNoticeChanged();
}

void AppModel::setIsMovingLargeFiles(bool value) {
    if (isMovingLargeFiles_ == value) return;
    isMovingLargeFiles_ = value;
    emit isMovingLargeFilesChanged();
}

// Every change of the scan's state passes through here: the state machine turns an event into
// effects, which are carried out in the order given. beginScan only starts the work; the result
// arrives later with a finished event.
void AppModel::sendLargeFilesEvent(ScanMachine::Event event) {
    // The run's log writes each transition to the "state" category.
    const auto effects = largeFilesRun_.send(event, "bigFiles");
    using Kind = ScanMachine::Effect::Kind;
    for (const ScanMachine::Effect& effect : effects) {
        switch (effect.kind) {
        case Kind::beginScan: beginLargeFilesScan(); break;
        case Kind::signalCancel:
            // Only asks the worker to stop. The run still ends through the waiters and their
            // finished event, as an uncancelled one does.
            if (largeFilesFlag_) largeFilesFlag_->cancel();
            break;
        case Kind::commitResult:
            setLargeFiles(largeFilesPendingResult_);
            // Also when the list came back unchanged: the ticks belonged to the old scan.
            setSelectedLargeFiles({});
            break;
        // Puts back the list saved when the scan began and, unlike commitResult, leaves the ticks
        // alone.
        case Kind::restorePrevious: setLargeFiles(largeFilesBefore_); break;
        case Kind::showCancelledNotice: largeFilesCancelled_.show(); break;
        case Kind::ignored: break;
        }
    }
    // Only now: a listener reads what the effects stored.
    emit largeFilesRunChanged();
}

void AppModel::beginLargeFilesScan() {
    auto flag = std::make_shared<CancelFlag>();
    // A fresh flag for each scan, so a cancel meant for an earlier one cannot stop this one.
    largeFilesFlag_ = flag;
    largeFilesBefore_ = largeFiles_;
    largeFilesPendingResult_.clear();

    auto scan = std::make_shared<LargeFilesScan>();
    runningLargeFilesScan_ = scan;
    inBackground(
        [scanner = LargeFileScanner{home_, ByteCount{largeFileMinimum_}}, flag] {
            // The scanner answers an unreadable home with an empty list, like a home without large files.
            if (!RealFileSystem().listDirectory(scanner.home))
                qCWarning(largeFilesLog).noquote()
                    << "home folder unreadable:" << QString::fromStdString(scanner.home);
            return scanner.scan([flag] { return flag->isCancelled(); });
        },
        [this, scan](const std::vector<LargeFile>& found) {
            // Stored before any waiter runs: the first one sends finished, and commitResult reads
            // this list.
            largeFilesPendingResult_ = found;
            // The waiters are moved out first, so the loop walks a list that nothing called from
            // it can change.
            for (const auto& waiter : std::exchange(scan->waiters, {})) waiter();
        });
}

// Callers during a running scan join it rather than start another, and each gets a future of its
// own that finishes with that scan.
QFuture<void> AppModel::scanLargeFiles() {
    sendLargeFilesEvent(ScanMachine::Event::start);
    auto promise = startedPromise();
    auto after = [this, promise] {
        largeFilesFlag_.reset();
        runningLargeFilesScan_.reset();
        // A second caller of the same scan sends a finished that the run ignores.
        sendLargeFilesEvent(ScanMachine::Event::finished);
        promise->finish();
    };
    // Must follow the start event, which is what creates the running scan. If there is none,
    // nothing would ever call a waiter, so the closure runs now and the returned future is already
    // finished.
    if (runningLargeFilesScan_)
        runningLargeFilesScan_->waiters.push_back(std::move(after));
    else
        after();
    return promise->future();
}

// Removes just these paths, so ticks made in the meantime survive: with a and b ticked at the
// start and c added during the clean-up, c stays ticked.
void AppModel::unselectLargeFiles(const LargeFileRules::PathSet& paths) {
    LargeFileRules::PathSet remaining = selectedLargeFiles_;
    for (const std::string& path : paths) remaining.erase(path);
    setSelectedLargeFiles(remaining);
}

QFuture<void> AppModel::trashSelectedLargeFiles() {
    // The ticks may change while the clean-up runs; the files acted on are those ticked now.
    const LargeFileRules::PathSet selectedAtStart = selectedLargeFiles_;
    const std::vector<LargeFile> picked = ticked(largeFiles_, selectedAtStart);
    auto promise = startedPromise();
    executeThen(LargeFileRules::trashItems(picked, selectedAtStart, home_), std::string(largeFilesKind),
                std::nullopt, [this, picked, selectedAtStart, promise](const CleanupResult& result) {
                    recordCleanup(result, true);
                    // Works on the list as it is now, not on the copy taken at the start, so
                    // changes made while the clean-up waited or ran are kept.
                    setLargeFiles(LargeFileRules::remainingFiles(largeFiles_, pathsOf(picked), std::nullopt,
                                                                 skippedPaths(result)));
                    // Skipped files lose their tick too, although they were not removed.
                    unselectLargeFiles(selectedAtStart);
                    promise->finish();
                });
    return promise->future();
}

// Works in two stages: the copies are made in the background, then trashMovedLargeFiles sends the
// sources to the Trash and finishes the promise.
QFuture<void> AppModel::moveSelectedLargeFiles(const QString& destination) {
    const LargeFileRules::PathSet selectedAtStart = selectedLargeFiles_;
    const std::vector<LargeFile> picked = ticked(largeFiles_, selectedAtStart);
    // A call during a move changes nothing and returns a finished future; isMovingLargeFiles_
    // stays set until the Trash step is over, not just the copying.
    if (picked.empty() || isMovingLargeFiles_) return QtFuture::makeReadyFuture();
    if (dryRun_ || inertMode_) {
        // Removals are only reported, and a move without its Trash step would leave two copies.
        setLargeFilesMoveNotice(
            t_.string(inertMode_ ? QStringLiteral("bigFiles.moveInert") : QStringLiteral("bigFiles.moveDryRun")));
        largeFilesMoved_.show();
        return QtFuture::makeReadyFuture();
    }
    setIsMovingLargeFiles(true);
    auto flag = std::make_shared<CancelFlag>();
    // Kept apart from the scan's flag because a scan and a move can be under way together;
    // cancelLargeFiles reaches both.
    largeFilesMoveFlag_ = flag;

    std::vector<MoveItem> items;
    items.reserve(picked.size());
    for (const LargeFile& file : picked) items.push_back({file.path, file.size.bytes});
    const FileMover mover{
        .home = home_,
        .fileSystem = std::make_shared<RealFileSystem>(),
        .copier = std::make_shared<RealFileCopier>(),
        .freeBytes = &VolumeFreeSpace::freeBytes,
    };
    auto promise = startedPromise();
    inBackground([mover, items, destination = destination.toStdString(),
                  flag] { return mover.move(items, destination, [flag] { return flag->isCancelled(); }); },
                 [this, picked, selectedAtStart, promise](const MoveResult& moved) {
                     trashMovedLargeFiles(moved, picked, selectedAtStart, promise);
                 });
    return promise->future();
}

void AppModel::trashMovedLargeFiles(const MoveResult& moved, const std::vector<LargeFile>& picked,
                                    const LargeFileRules::PathSet& selectedAtStart,
                                    const std::shared_ptr<QPromise<void>>& promise) {
    // Sources go only after their copies were verified, and only to the Trash. This runs when nothing was
    // moved too, so the attempt is in the activity log.
    executeThen(LargeFileRules::trashItemsForPaths(moved.safeToTrash, picked, home_),
                std::string(largeFilesKind), std::nullopt,
                [this, moved, picked, selectedAtStart, promise](const CleanupResult& result) {
                    recordCleanup(result, true);
                    // Names the picked files that got as far as the Trash step. In
                    // trashSelectedLargeFiles every picked file does, so nothing is passed there.
                    const LargeFileRules::PathSet handled(moved.safeToTrash.begin(), moved.safeToTrash.end());
                    setLargeFiles(LargeFileRules::remainingFiles(largeFiles_, pathsOf(picked), handled,
                                                                 skippedPaths(result)));
                    unselectLargeFiles(selectedAtStart);
                    setLargeFilesMoveNotice(moveNoticeText(moved.records, moved.movedBytes));
                    largeFilesMoved_.show();
                    // Lifted only after the list and ticks are up to date, so the next move picks
                    // from what is left.
                    setIsMovingLargeFiles(false);
                    largeFilesMoveFlag_.reset();
                    promise->finish();
                });
}

// Either part may have nothing to stop. The move's flag is read only while copying; a Trash step
// already queued goes on.
void AppModel::cancelLargeFiles() {
    sendLargeFilesEvent(ScanMachine::Event::requestCancel);
    if (largeFilesMoveFlag_) largeFilesMoveFlag_->cancel();
}

// Of five records, two with one reason, one with another and two without a message key, the notice
// counts three as not moved and lists two reasons.
QString AppModel::moveNoticeText(const std::vector<MoveResult::Record>& records,
                                 std::int64_t movedBytes) const {
    QString notice = t_.format(QStringLiteral("bigFiles.moved"), {formatFileBytes(t_, movedBytes)});
    qint64 notMoved = 0;
    QStringList reasons;
    for (const MoveResult::Record& record : records) {
        const auto key = LargeFileRules::messageKey(record.outcome);
        if (!key) continue;
        ++notMoved;
        const QString reason = t_.string(QString::fromStdString(*key));
        // Compared after translation, so two outcomes with the same wording are listed once, in
        // the order first met.
        if (!reasons.contains(reason)) reasons.append(reason);
    }
    if (notMoved == 0) return notice;
    return notice + QStringLiteral(" · ") + t_.plural(QStringLiteral("bigFiles.notMoved"), notMoved) +
           QStringLiteral(": ") + reasons.join(QStringLiteral(", "));
}

} // namespace sorvane
