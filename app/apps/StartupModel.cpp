/*
 * Scans for startup items and extensions, keeps the committed results, and removes or switches
 * single entries. A scan is driven by a state machine: the start event begins it on a worker, the
 * result waits in a pending field, and the finished event commits it to the list. User files go to
 * the Trash through execute_, while system files are removed by the helper. The removal methods
 * scan again after an attempt instead of editing the list, whereas switching an extension changes
 * its entry in place. Callers get futures that say when the work ended, not whether it succeeded.
 */
#include "app/apps/StartupModel.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <unistd.h>

#include "app/model/Background.hpp"
#include "app/model/FileReveal.hpp"
#include "app/model/HelperTaskFailure.hpp"
#include "cleanup/RealProcessRunner.hpp"
#include "scanning/CodeSignatureInspector.hpp"
#include "scanning/ExtensionScanner.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "scanning/StartupItems.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(startupLog, "startup")

// A stop that never ends must not hold a removal for ever.
constexpr auto stopTimeout = std::chrono::seconds(30);

QString phaseText(const ScanRun& run) {
    return QString::fromLatin1(toRaw(run.state.phase).data());
}

// Shows the file the sources' way; without one, in the file manager, or says that none is there.
void reveal(const StartupModel::Sources& sources, const StartupModel::ShowError& showError, const QObject* model,
            const std::string& path) {
    // A reveal given by the sources replaces the file manager entirely, including its alert.
    if (sources.reveal) {
        sources.reveal(path);
        return;
    }
    // The callback may run after the caller has returned, so it owns a copy of showError and
    // tracks the model through a QPointer; once the model is gone, it does nothing.
    revealInFileManager(QString::fromStdString(path), [showError, alive = QPointer<const QObject>(model)] {
        if (alive) showError(QStringLiteral("error.noFileManager"), std::nullopt);
    });
}

// For "/a/b/c.plist" this is "/a/b".
std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

StartupModel::Sources StartupModel::systemSources(const std::string& home) {
    // The functions hold home by value, because they run later on workers, when the caller's
    // string may be gone.
    return Sources{
        .scanStartupItems =
            [home] {
                return StartupItemScanner(home, std::make_shared<CodeSignatureInspector>()).scan();
            },
        .scanExtensions = [home] { return ExtensionScanner::scan(home); },
        .setExtensionEnabled = [](const MacExtension& extension,
                                  bool enabled) { return ExtensionScanner::setEnabled(extension, enabled); },
        .runner = std::make_shared<RealProcessRunner>(stopTimeout),
        // None: the file manager, with the alert when there is none.
        .reveal = {},
        .userId = static_cast<std::uint32_t>(::getuid()),
        .dataHome = ExtensionScanner::DataFolders::forHome(home).home,
    };
}

// Starts no scan; the first one comes with a call to scanStartup or scanExtensions.
StartupModel::StartupModel(std::string home, HelperConnecting& helper, ActivityLog activityLog, bool inertMode,
                           Sources sources, QObject* parent)
    : QObject(parent), home_(std::move(home)), helper_(helper), activityLog_(std::move(activityLog)),
      inertMode_(inertMode), sources_(std::move(sources)) {}

StartupModel::~StartupModel() {
    // A system removal uses helper_ through this on a worker, so the workers have to end before
    // the members are destroyed.
    workers_.waitForDone();
}

int StartupModel::suspiciousCount() const {
    return static_cast<int>(StartupItems::suspicious(startupItems_).size());
}

int StartupModel::brokenCount() const {
    return static_cast<int>(StartupItems::broken(startupItems_).size());
}

std::optional<std::string> StartupModel::removalFolder(const MacExtension& extension) const {
    // An empty result means that this extension cannot be moved to the Trash, and removeExtension
    // then does nothing.
    return extension.pluginFolder(home_, sources_.dataHome);
}

void StartupModel::setStartupItems(const std::vector<StartupItem>& value) {
    // A scan that finds the same items again does not make listeners rebuild their lists.
    if (startupItems_ == value) return;
    startupItems_ = value;
    emit startupItemsChanged();
}

void StartupModel::setExtensions(const std::vector<MacExtension>& value) {
    if (extensions_ == value) return;
    extensions_ = value;
    emit extensionsChanged();
}

// ---- Scans --------------------------------------------------------------------------------------------

void StartupModel::sendStartup(ScanMachine::Event event) {
    const auto effects = startupRun_.send(event, "startup");
    for (const ScanMachine::Effect& effect : effects) {
        // Runs within this call, so runningStartupScan_ is already set when sendStartup returns to
        // scanStartup.
        if (effect.kind == ScanMachine::Effect::Kind::beginScan) beginStartupScan();
        // The check skips the commit when no result has been stored since the scan began.
        if (effect.kind == ScanMachine::Effect::Kind::commitResult && pendingStartupItems_)
            setStartupItems(*pendingStartupItems_);
    }
    // Only now: a listener reads what the effects stored.
    emit startupRunChanged();
}

void StartupModel::sendExtensions(ScanMachine::Event event) {
    // Follows the same steps as sendStartup, with the run, pending result and list of the
    // extensions.
    const auto effects = extensionsRun_.send(event, "extensions");
    for (const ScanMachine::Effect& effect : effects) {
        if (effect.kind == ScanMachine::Effect::Kind::beginScan) beginExtensionsScan();
        if (effect.kind == ScanMachine::Effect::Kind::commitResult && pendingExtensions_)
            setExtensions(*pendingExtensions_);
    }
    // Only now: a listener reads what the effects stored.
    emit extensionsRunChanged();
}

void StartupModel::beginStartupScan() {
    // Clears the result of the scan before, so that it can't be committed as the result of this
    // one.
    pendingStartupItems_.reset();
    // Holds the callers waiting for this scan. The result callback shares ownership, because the
    // first waiter resets runningStartupScan_ while the others still have to be called.
    auto scan = std::make_shared<RunningScan>();
    runningStartupScan_ = scan;
    // The worker gets its own copy of the source function and so does not touch the model.
    runInBackground(workers_, this, [source = sources_.scanStartupItems] { return source(); },
                 [this, scan](const std::vector<StartupItem>& found) {
                     // Stored before the waiters run, since the first of them sends the event that
                     // commits it.
                     pendingStartupItems_ = found;
                     // The list is emptied before the calls, so a waiter may ask for another scan
                     // without changing the list being walked.
                     for (const auto& waiter : std::exchange(scan->waiters, {})) waiter();
                 });
}

void StartupModel::beginExtensionsScan() {
    // Same order as in beginStartupScan: clear the old result, register the scan, store what was
    // found, then call the waiters.
    pendingExtensions_.reset();
    auto scan = std::make_shared<RunningScan>();
    runningExtensionsScan_ = scan;
    runInBackground(workers_, this, [source = sources_.scanExtensions] { return source(); },
                 [this, scan](const std::vector<MacExtension>& found) {
                     pendingExtensions_ = found;
                     for (const auto& waiter : std::exchange(scan->waiters, {})) waiter();
                 });
}

QFuture<void> StartupModel::scanStartup() {
    // While a scan is running, the caller joins it as a further waiter below; each caller gets its
    // own promise.
    sendStartup(ScanMachine::Event::start);
    auto promise = startedPromise();
    // No scan is running even after the start event, so no waiter would ever be called; the future
    // is finished at once instead of hanging.
    if (!runningStartupScan_) {
        promise->finish();
        return promise->future();
    }
    // The waiter is added after the scan has begun, so the result must be delivered later, not
    // from within beginStartupScan.
    runningStartupScan_->waiters.push_back([this, promise] {
        // Cleared before the signals go out. Otherwise a listener asking for a new scan could join
        // the waiters of this finished one, which are not called again.
        runningStartupScan_.reset();
        // A second caller of the same scan sends a finished that the run ignores, and tells the checkup too.
        sendStartup(ScanMachine::Event::finished);
        onScanFinished_();
        // Comes last, so whoever waits on the future finds the new items already in the list.
        promise->finish();
    });
    return promise->future();
}

// Works like scanStartup, except that onScanFinished_ is not called.
QFuture<void> StartupModel::scanExtensions() {
    sendExtensions(ScanMachine::Event::start);
    auto promise = startedPromise();
    if (!runningExtensionsScan_) {
        promise->finish();
        return promise->future();
    }
    runningExtensionsScan_->waiters.push_back([this, promise] {
        runningExtensionsScan_.reset();
        sendExtensions(ScanMachine::Event::finished);
        promise->finish();
    });
    return promise->future();
}

// ---- Startup items ------------------------------------------------------------------------------------

QFuture<void> StartupModel::remove(const StartupItem& item) {
    // A finished future rather than none, so callers can chain on it in inert mode too.
    if (inertMode_) return QtFuture::makeReadyFuture();
    auto promise = startedPromise();
    // A refusal before anything was tried leaves the list as it is.
    const bool attempted = item.scope == StartupItem::Scope::userAgent ||
                           (isHelperEnabled_() && item.status == StartupItem::Status::broken);
    QPointer<StartupModel> self(this);
    // For a system item, attempted is true only if the helper is enabled and the item is broken. A
    // working system item is thus just shown to the user, and no scan follows.
    removeWithoutRescan(item).then(this, [this, self, promise, attempted] {
        if (!self) return;
        if (attempted) {
            // The promise is handed on, so the caller's future ends after the new scan and not
            // already after the removal.
            finishWhenDone(scanStartup(), this, promise);
        } else {
            promise->finish();
        }
    });
    return promise->future();
}

QFuture<void> StartupModel::removeWithoutRescan(const StartupItem& item) {
    if (inertMode_) return QtFuture::makeReadyFuture();
    // User items need no helper, so this comes before the helper checks in removeSystemItem.
    if (item.scope == StartupItem::Scope::userAgent) return removeUserItem(item);
    return removeSystemItem(item);
}

// Works in two steps: a worker stops the job, then the files go to execute_ to be moved to the
// Trash. A dry run leaves out the stop but still hands the files to execute_.
QFuture<void> StartupModel::removeUserItem(const StartupItem& item) {
    auto promise = startedPromise();
    // Read before the worker starts, so a change of the setting during the work does not affect
    // the stop.
    const bool dryRun = isDryRun_();
    const LaunchAgentControl control{sources_.runner};
    runInBackground(workers_, this, 
        [control, item, dryRun, uid = sources_.userId] {
            // The file goes to the Trash even when the job could not be stopped; it then ends at log-out.
            return dryRun ? false : control.stop(item, uid);
        },
        [this, item, promise](bool) {
            std::vector<CleanupItem> files;
            // Each path goes with its own parent folder, and its size is entered as 0 bytes rather
            // than measured.
            for (const auto& path : item.removedPaths())
                files.push_back({path, folderOf(path), ByteCount{0}, CleanupItem::Mode::trash});
            QPointer<StartupModel> self(this);
            execute_(std::move(files), "startup", item.label)
                .then(this,
                      [this, self, promise](const CleanupResult& result) {
                          // A file left in place starts the job again at the next log-in.
                          if (self && !result.skipped.empty())
                              showError_(QStringLiteral("error.taskFailed"), std::nullopt);
                          // Finished after a failure as well; the failure itself is told only
                          // through showError_.
                          promise->finish();
                      })
                .onCanceled(this, [promise] { promise->finish(); });
        });
    return promise->future();
}

QFuture<void> StartupModel::removeSystemItem(const StartupItem& item) {
    // Checked first, so a working system item gets the helper alert when the helper is off, and
    // its file is not shown.
    if (!isHelperEnabled_()) {
        showError_(QStringLiteral("error.helperNeeded"), AlertAction::openSettings);
        return QtFuture::makeReadyFuture();
    }
    if (item.status != StartupItem::Status::broken) {
        // System jobs that still work are never removed here; the user is shown the file instead.
        reveal(sources_, showError_, this, item.plistPath);
        showError_(QStringLiteral("error.startupNotBroken"), std::nullopt);
        return QtFuture::makeReadyFuture();
    }
    auto promise = startedPromise();
    // Fixed here, so all requests for the item and its log entry carry the same value.
    const bool dryRun = isDryRun_();
    // Logged with the removal on the worker: a call queued to the model would be lost if the model went
    // first. The worker answers with how many files the helper kept, or the alert when the helper failed
    // before removing any. The links go before the file, so a refused file never leaves a link to nothing.
    runInBackground(
        workers_, this,
        [this, paths = item.removedPaths(), label = item.label, log = activityLog_,
         dryRun]() -> std::expected<std::int64_t, QString> {
            // One entry covers all paths of the item; the loop below adds up its counts.
            ActivityLog::Entry entry{std::chrono::system_clock::now(), "startup", 0, 0, 0, dryRun, label};
            for (const auto& path : paths) {
                const auto reply = helper_.send(HelperRequest::removeLaunchItem(path, dryRun));
                // Null both when the helper gave no reply and when the reply carries another kind
                // of payload; the two are told apart only in choosing the alert.
                const auto* results = reply ? std::get_if<std::vector<ItemResult>>(&reply->payload) : nullptr;
                if (results == nullptr) {
                    // With three paths, a failure on the first returns an alert and writes no log
                    // entry. If the first was removed and the second fails, the entry counts 1
                    // removed and 1 skipped, and 1 is returned.
                    if (entry.removedItems == 0)
                        return std::unexpected(reply ? QStringLiteral("error.taskFailed")
                                                     : helperAlertKey(reply.error()));
                    ++entry.skippedItems;
                    // After a failed call the helper is not asked again; the paths left over are
                    // neither sent nor counted.
                    break;
                }
                // One request may bring several results, and each is counted by itself.
                for (const ItemResult& result : *results) {
                    if (result.removed) {
                        ++entry.removedItems;
                        entry.freedBytes += result.freedBytes;
                    } else {
                        ++entry.skippedItems;
                    }
                }
            }
            // A log that can't be written is only a warning, because the files have been dealt
            // with by then and the answer must still tell how many were kept.
            if (const auto appended = log.append(entry); !appended)
                qCWarning(startupLog) << "activity log not written";
            return entry.skippedItems;
        },
        [this, item, promise](const std::expected<std::int64_t, QString>& kept) {
            emit activityLogged();
            if (!kept) {
                qCWarning(startupLog).noquote()
                    << "helper did not remove" << QString::fromStdString(item.plistPath);
                // The error already is the key of an alert text, chosen on the worker.
                showError_(kept.error(), std::nullopt);
            } else if (*kept > 0) {
                // A file the helper kept starts the job again at the next start.
                showError_(QStringLiteral("error.taskFailed"), std::nullopt);
            }
            promise->finish();
        });
    return promise->future();
}

QFuture<void> StartupModel::removeBrokenItems() {
    // A copy of the items to remove, shared by all steps, so the batch stays the same if
    // startupItems_ changes in between. Whether the helper is enabled is part of the choice.
    auto items =
        std::make_shared<std::vector<StartupItem>>(StartupItems::removableBroken(startupItems_, isHelperEnabled_()));
    // With nothing to remove, no new scan is started either.
    if (items->empty() || inertMode_) return QtFuture::makeReadyFuture();
    auto promise = startedPromise();
    removeEach(std::move(items), 0, promise);
    return promise->future();
}

void StartupModel::removeEach(std::shared_ptr<std::vector<StartupItem>> items, std::size_t index,
                              std::shared_ptr<QPromise<void>> promise) {
    // Past the last item, one scan serves the whole batch: three items are removed at index 0, 1
    // and 2, and index 3 starts the scan.
    if (index == items->size()) {
        finishWhenDone(scanStartup(), this, promise);
        return;
    }
    QPointer<StartupModel> self(this);
    // The next removal starts only when the one before has ended, whether or not it succeeded. If
    // the model is gone, the chain stops here.
    removeWithoutRescan((*items)[index]).then(this, [this, self, items, index, promise] {
        if (self) removeEach(items, index + 1, promise);
    });
}

QFuture<void> StartupModel::removeItem(const QString& plistPath) {
    const std::string path = plistPath.toStdString();
    // The plist path identifies an item here; a path no longer in the list is ignored.
    const auto found = std::ranges::find(startupItems_, path, &StartupItem::plistPath);
    if (found == startupItems_.end()) return QtFuture::makeReadyFuture();
    // This refers into startupItems_, which a later scan may replace, so the removal steps copy
    // the item into their callbacks.
    return remove(*found);
}

// ---- Extensions ---------------------------------------------------------------------------------------

QFuture<void> StartupModel::setExtensionEnabled(const MacExtension& extension, bool enabled) {
    auto promise = startedPromise();
    // The worker gets copies of the function and the extension, since the list may change while it
    // runs.
    runInBackground(workers_, this, [switcher = sources_.setExtensionEnabled, extension,
                  enabled] { return switcher(extension, enabled); },
                 [this, id = extension.id(), enabled, promise](bool switched) {
                     // Looked up again by id, because a scan may have replaced the list meanwhile
                     // and the extension may no longer be in it.
                     const auto found = std::ranges::find_if(
                         extensions_, [&id](const MacExtension& listed) { return listed.id() == id; });
                     // A failed switch leaves the entry as it was, and no alert is shown.
                     if (switched && found != extensions_.end()) {
                         const auto state = enabled ? MacExtension::State::on : MacExtension::State::off;
                         // Nothing is emitted if a scan has already brought in the new state.
                         if (found->state != state) {
                             found->state = state;
                             emit extensionsChanged();
                         }
                     }
                     promise->finish();
                 });
    return promise->future();
}

QFuture<void> StartupModel::removeExtension(const MacExtension& extension) {
    // The extension's own folder rules decide whether it may be removed; without a folder nothing
    // is tried.
    const auto folder = removalFolder(extension);
    if (!folder) return QtFuture::makeReadyFuture();
    auto promise = startedPromise();
    QPointer<StartupModel> self(this);
    // The result is not examined: the scan that follows shows whether the extension is still
    // there.
    execute_({CleanupItem{extension.path, *folder, ByteCount{0}, CleanupItem::Mode::trash}}, "startup",
             extension.name)
        .then(this,
              [this, self, promise](const CleanupResult&) {
                  if (self) finishWhenDone(scanExtensions(), this, promise);
              })
        .onCanceled(this, [promise] { promise->finish(); });
    return promise->future();
}

QFuture<void> StartupModel::setExtensionEnabledById(const QString& id, bool enabled) {
    const std::string key = id.toStdString();
    const auto found =
        std::ranges::find_if(extensions_, [&key](const MacExtension& listed) { return listed.id() == key; });
    // An unknown id and inert mode both give a finished future and change nothing.
    if (found == extensions_.end() || inertMode_) return QtFuture::makeReadyFuture();
    return setExtensionEnabled(*found, enabled);
}

QFuture<void> StartupModel::removeExtensionById(const QString& id) {
    const std::string key = id.toStdString();
    const auto found =
        std::ranges::find_if(extensions_, [&key](const MacExtension& listed) { return listed.id() == key; });
    // The id may come from a row drawn before the latest scan, so an extension that is gone is
    // ignored.
    if (found == extensions_.end()) return QtFuture::makeReadyFuture();
    return removeExtension(*found);
}

void StartupModel::revealExtension(const QString& id) const {
    const std::string key = id.toStdString();
    const auto found =
        std::ranges::find_if(extensions_, [&key](const MacExtension& listed) { return listed.id() == key; });
    // An extension inside an app is shown by its app; only one without a parent app is shown by
    // its own path.
    if (found != extensions_.end()) reveal(sources_, showError_, this, found->parentApp.value_or(found->path));
}

QString StartupModel::startupPhase() const {
    return phaseText(startupRun_);
}

QString StartupModel::extensionsPhase() const {
    return phaseText(extensionsRun_);
}

} // namespace sorvane
