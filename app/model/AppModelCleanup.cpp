// The application's one way to remove files: serialised clean-ups, and what the last one did.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <unordered_set>
#include <utility>

#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>

#include "app/apps/StartupModel.hpp"
#include "app/model/AppModel.hpp"
#include "app/model/HelperTaskFailure.hpp"
#include "app/model/StoreErrorText.hpp"
#include "cleanup/CleanupExecutor.hpp"
#include "scanning/StartupItems.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(cleanupLog, "cleanup")
Q_LOGGING_CATEGORY(storesLog, "stores")

// The applications an uninstall removed: its items that go with no other (launchers and data go after
// their application), less those left in place.
std::int64_t removedApplications(const std::vector<CleanupItem>& items, const CleanupResult& result) {
    std::unordered_set<std::string> skipped;
    for (const auto& skip : result.skipped) skipped.insert(skip.path);
    return std::ranges::count_if(
        items, [&](const CleanupItem& item) { return item.after.empty() && !skipped.contains(item.path); });
}

} // namespace

QFuture<CleanupResult> AppModel::execute(std::vector<CleanupItem> items, std::string kind,
                                         std::optional<std::string> detail) {
    auto promise = std::make_shared<QPromise<CleanupResult>>();
    promise->start();
    executeThen(std::move(items), std::move(kind), std::move(detail), [promise](const CleanupResult& result) {
        promise->addResult(result);
        promise->finish();
    });
    return promise->future();
}

void AppModel::executeThen(std::vector<CleanupItem> items, std::string kind,
                           std::optional<std::string> detail, CleanupDone done) {
    auto turn =
        cleanups_.enqueue([this, items = std::move(items), kind = std::move(kind), detail = std::move(detail),
                           done = std::move(done)] { runCleanup(items, kind, detail, done); });
    if (turn) (*turn)();
}

void AppModel::runCleanup(const std::vector<CleanupItem>& items, const std::string& kind,
                          const std::optional<std::string>& detail, const CleanupDone& done) {
    // Read now, when the turn has come, not when the caller asked.
    CleanupExecutor::HelperCall helperCall;
    // Set on the worker when the helper's removals were not approved (to why not), read once the
    // clean-up is over.
    auto unapproved = std::make_shared<std::atomic<int>>(-1);
    if (helperStatus_.isEnabled()) {
        helperCall = [&helper = helper_, unapproved](const HelperRequest& request) -> std::optional<HelperResponse> {
            auto response = helper.send(request);
            if (response) return std::move(*response);
            qCWarning(cleanupLog).noquote()
                << "helper removal failed:" << QString::fromStdString(describe(response.error()));
            if (const auto* failure = std::get_if<HelperFailure>(&response.error().payload))
                if (const auto* refusal = std::get_if<HelperFailure::NotAuthorized>(&failure->payload))
                    *unapproved = static_cast<int>(refusal->reason);
            // The helper's refusal is its answer: the executor tells an approval no one gave from the rest.
            if (const auto* failure = std::get_if<HelperFailure>(&response.error().payload))
                return HelperResponse::failure(*failure);
            return std::nullopt;
        };
    }
    const bool dryRun = dryRun_ || inertMode_;
    const CleanupExecutor executor{
        .home = home_,
        .fileSystem = std::make_shared<RealFileSystem>(),
        .trasher = trasher_,
        .dryRun = dryRun,
        .helper = std::move(helperCall),
        .runner = commandRunner_,
        .packages = packageRemover_,
        // The package database the uninstaller listed its applications from.
        .packageRoot = uninstall_->inventory().packageRoot.value_or("/"),
    };
    inBackground(
        // Only a quit that cannot wait stops a clean-up, between items. Its line is written here, with the
        // removal: a call queued to the model would be dropped if the model went first.
        [executor, items, log = activityLog_, kind, detail, dryRun, stopped = cleanupsStopped_] {
            const CleanupResult result = executor.run(items, [&stopped] { return stopped->isCancelled(); });
            // The photos' removal writes its own line with its counts; its call here removes nothing.
            if (items.empty() && kind == "photos") return result;
            const ActivityLog::Entry entry{
                .date = std::chrono::system_clock::now(),
                .kind = kind,
                .removedItems = result.removedItems,
                .freedBytes = result.freedBytes,
                .skippedItems = static_cast<std::int64_t>(result.skipped.size()),
                .dryRun = dryRun,
                .detail = detail,
                .removedApps = kind == "uninstall" ? removedApplications(items, result) : 0,
                .trashedBytes = result.trashedBytes,
                .changedItems = std::ranges::count(result.skipped, std::string("changed"), &CleanupResult::Skip::reason),
                .trashed = result.trashed,
            };
            if (const auto appended = log.append(entry); !appended)
                qCWarning(storesLog).noquote()
                    << "activity log not written:"
                    << QString::fromStdString(describeStoreError(appended.error()));
            return result;
        },
        [this, items, kind, dryRun, done, unapproved](const CleanupResult& result) {
            if (const int reason = *unapproved; reason >= 0)
                showError(notApprovedAlertKey(static_cast<HelperFailure::NotAuthorized::Reason>(reason)),
                          std::nullopt);
            if (!dryRun) refreshStartupAfter(items, result, kind);
            finishCleanup(result, kind, dryRun, done);
            emit activityLogged();
        });
}

void AppModel::refreshStartupAfter(const std::vector<CleanupItem>& items, const CleanupResult& result,
                                   const std::string& kind) {
    // The startup model scans again after its own removals.
    if (kind == "startup" || result.removedItems <= 0) return;
    std::unordered_set<std::string> skipped;
    for (const auto& skip : result.skipped) skipped.insert(skip.path);
    std::vector<std::string> removed;
    for (const auto& item : items)
        if (!skipped.contains(item.path)) removed.push_back(item.path);
    // An uninstalled program also leaves any entry that started it pointing at nothing.
    if (kind != "uninstall" && !StartupItems::touchedBy(startup_->startupItems(), removed)) return;
    const ScanPhase phase = startup_->startupRun().state.phase;
    if (phase == ScanPhase::done) {
        startup_->scanStartup();
    } else if (phase == ScanPhase::working) {
        // The scan under way may have read the entries before they went.
        startup_->scanStartup().then(this, [startup = QPointer<StartupModel>(startup_.get())] {
            if (startup) startup->scanStartup();
        });
    }
}

void AppModel::stopCleanups() {
    cleanupsStopped_->cancel();
}

bool AppModel::cleaningUp() const {
    return cleanups_.run().state.phase == CleanPhase::working || cleanups_.waiting() > 0;
}

void AppModel::finishCleanup(const CleanupResult& result, const std::string& kind, bool dryRun,
                             const CleanupDone& done) {
    executedRemoval_.insert_or_assign(kind, inertMode_ ? CleanupReport::Removal::inert
                                            : dryRun             ? CleanupReport::Removal::dryRun
                                                                 : CleanupReport::Removal::performed);
    auto next = cleanups_.finish();
    done(result);
    // The next caller starts from the event loop, after this caller has taken its result.
    if (next) QMetaObject::invokeMethod(this, std::move(*next), Qt::QueuedConnection);
}

void AppModel::setLastCleanup(const std::optional<CleanupResult>& value) {
    if (lastCleanup_ == value) return;
    lastCleanup_ = value;
    emit lastCleanupChanged();
}

void AppModel::setLastCleanupUsedTrash(bool value) {
    if (lastCleanupUsedTrash_ == value) return;
    lastCleanupUsedTrash_ = value;
    emit lastCleanupUsedTrashChanged();
}

void AppModel::recordCleanup(const CleanupResult& result, bool usedTrash) {
    setLastCleanup(result);
    setLastCleanupUsedTrash(usedTrash);
}

void AppModel::recordCleanup(const std::string& feature, const CleanupResult& result, bool usedTrash) {
    const auto executed = executedRemoval_.find(feature);
    const CleanupReport report{
        .result = result,
        .usedTrash = usedTrash,
        .removal = executed != executedRemoval_.end() ? executed->second
                   : inertMode_                       ? CleanupReport::Removal::inert
                   : dryRun_                          ? CleanupReport::Removal::dryRun
                                                      : CleanupReport::Removal::performed,
    };
    const auto stored = cleanupReports_.find(feature);
    if (stored == cleanupReports_.end() || stored->second != report) {
        cleanupReports_.insert_or_assign(feature, report);
        emit cleanupReportsChanged();
    }
    recordCleanup(result, usedTrash);
}

const CleanupReport* AppModel::cleanupReport(const std::string& feature) const {
    const auto found = cleanupReports_.find(feature);
    return found == cleanupReports_.end() ? nullptr : &found->second;
}

} // namespace sorvane
