#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QThreadPool>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/ActivityReport.hpp"
#include "cleanup/ScoreHistory.hpp"

namespace sorvane {

// An activity report built on a worker and kept, so a redraw never reads the files; `reportChanged` also
// tells a report of another period. A refresh builds
// again only when the files it reads changed on disk (told by inode, size and modification time), or
// the trashes its clean-ups moved items to gained or lost an entry, unless forced; a build asked for
// while one runs follows it, and one from before a reset is dropped.
class ActivityReportCache : public QObject {
    Q_OBJECT

public:
    struct Request {
        ActivityLog log;
        // Absent when the report's scores are not shown, so the history is neither read nor watched.
        std::optional<ScoreHistory> history;
        ActivityReport::Period period = ActivityReport::Period::last30Days;
        std::size_t recentLimit = 5;
    };

    explicit ActivityReportCache(QObject* parent = nullptr);
    ~ActivityReportCache() override;
    Q_DISABLE_COPY_MOVE(ActivityReportCache)

    // Whether a build was started or queued.
    bool refresh(const Request& request, bool force = false);
    // Forgets the report and drops a build still running.
    void reset();
    [[nodiscard]] const std::optional<ActivityReport>& report() const { return report_; }
    // The period the kept report covers: a build for another period keeps the last report until it lands.
    [[nodiscard]] std::optional<ActivityReport::Period> period() const { return period_; }

signals:
    void reportChanged();

private:
    struct FileStamp {
        std::int64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedNanoseconds = 0;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    using Stamps = std::vector<std::optional<FileStamp>>;
    static std::optional<FileStamp> stampOf(const std::filesystem::path& file);
    static Stamps stampsOf(const Request& request);
    [[nodiscard]] Stamps stampsNow(const Request& request) const;

    void build(const Request& request);

    std::optional<Stamps> builtStamps_;
    // The trash folders the last report looked into.
    std::vector<std::string> trashFolders_;
    int generation_ = 0;
    bool building_ = false;
    std::optional<Request> pending_;
    std::optional<ActivityReport> report_;
    std::optional<ActivityReport::Period> period_;

    // Last member: its destructor waits for the worker, which reaches the members above.
    QThreadPool workers_;
};

} // namespace sorvane
