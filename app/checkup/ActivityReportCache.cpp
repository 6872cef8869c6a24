/*
 * Builds activity reports on one worker thread and publishes them on the object's own thread.
 * refresh compares file stamps and calls build, which copies the request to the worker; the
 * finished report comes back as a queued call that updates the members. The worker reads and
 * writes no member itself, so there is no lock, and refresh and reset must be called on the
 * object's thread.
 */
#include "app/checkup/ActivityReportCache.hpp"

#include <chrono>

#include <sys/stat.h>

#include <QPointer>

#include "cleanup/TrashedItems.hpp"
#include "core/IcuCalendar.hpp"

namespace sorvane {

ActivityReportCache::ActivityReportCache(QObject* parent) : QObject(parent) {
    // One thread runs builds in turn, even when reset has cleared building_ while an older build
    // is still reading.
    workers_.setMaxThreadCount(1);
}

ActivityReportCache::~ActivityReportCache() {
    workers_.waitForDone();
}

std::optional<ActivityReportCache::FileStamp> ActivityReportCache::stampOf(const std::filesystem::path& file) {
    struct stat info {};
    // A file that cannot be examined has no stamp. Two absent stamps compare equal, so a file that
    // stays missing causes no rebuild, while one that appears does.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return FileStamp{static_cast<std::int64_t>(info.st_ino), static_cast<std::int64_t>(info.st_size),
                     static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

ActivityReportCache::Stamps ActivityReportCache::stampsOf(const Request& request) {
    Stamps stamps{stampOf(request.log.file)};
    if (request.history) stamps.push_back(stampOf(request.history->file));
    return stamps;
}

// Stamps are compared by position: log, history if requested, then trash folders. The worker
// appends in the same order.
ActivityReportCache::Stamps ActivityReportCache::stampsNow(const Request& request) const {
    Stamps stamps = stampsOf(request);
    for (const std::string& folder : trashFolders_) stamps.push_back(stampOf(folder));
    return stamps;
}

bool ActivityReportCache::refresh(const Request& request, bool force) {
    // Only stamps are compared, so a request that differs just in period or recentLimit needs
    // force.
    if (!force && builtStamps_ == stampsNow(request)) return false;
    build(request);
    return true;
}

void ActivityReportCache::reset() {
    // A running build cannot be stopped; the new number makes its result fail the generation check
    // when it arrives.
    ++generation_;
    building_ = false;
    pending_.reset();
    builtStamps_.reset();
    period_.reset();
    if (!report_) return;
    report_.reset();
    emit reportChanged();
}

void ActivityReportCache::build(const Request& request) {
    // Only the latest waiting request is kept; an earlier one is overwritten.
    if (building_) {
        pending_ = request;
        return;
    }
    building_ = true;
    pending_.reset();
    // Taken before reading, so that a write during the read is seen by the next refresh.
    Stamps logStamps = stampsOf(request);
    // Until the build lands, the trash folders are those of the report before it.
    builtStamps_ = stampsNow(request);
    QPointer<ActivityReportCache> self(this);
    workers_.start([this, self, generation = generation_, request, logStamps = std::move(logStamps)]() mutable {
        const auto entries = request.log.entries();
        const auto scores = request.history ? request.history->load() : std::vector<ScoreHistory::Point>{};
        std::vector<TrashedItem> trashed;
        for (const ActivityLog::Entry& entry : entries)
            trashed.insert(trashed.end(), entry.trashed.begin(), entry.trashed.end());
        // The folders come from the log's entries, so they are known only once the log has been
        // read.
        std::vector<std::string> folders = TrashedItems::folders(trashed);
        // Also taken before the Trash is looked into.
        for (const std::string& folder : folders) logStamps.push_back(stampOf(folder));
        ActivityReport report = ActivityReport::build(entries, scores, request.period,
                                                      std::chrono::system_clock::now(), IcuCalendar::current(),
                                                      request.recentLimit, &TrashedItems::stillThere);
        QMetaObject::invokeMethod(
            this,
            [self, generation, period = request.period, report = std::move(report), folders = std::move(folders),
             stamps = std::move(logStamps)]() mutable {
                // An outdated result leaves building_ alone, because the flag may already belong
                // to a newer build.
                if (!self || generation != self->generation_) return;
                self->building_ = false;
                self->trashFolders_ = std::move(folders);
                // A build that began after this one's stamps were taken keeps its own.
                if (!self->pending_) self->builtStamps_ = std::move(stamps);
                if (self->report_ != report || self->period_ != period) {
                    self->report_ = std::move(report);
                    self->period_ = period;
                    emit self->reportChanged();
                }
                // The request is moved out first because build resets pending_, which would
                // destroy a request passed by reference from there.
                if (auto next = std::exchange(self->pending_, std::nullopt)) self->build(*next);
            },
            Qt::QueuedConnection);
    });
}

} // namespace sorvane
