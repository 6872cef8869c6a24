#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/ScoreHistory.hpp"
#include "core/Calendar.hpp"
#include "core/IsoDate.hpp"

namespace sorvane {

// The figures of the report screen and the sidebar's month card, condensed from the activity log and
// the score history. Dry runs count nowhere.
struct ActivityReport {
    enum class Period { last30Days, allTime };

    // One bar of the chart: the bytes freed from `start` up to the next bar's start.
    struct Bucket {
        TimePoint start;
        std::int64_t freedBytes = 0;
        friend bool operator==(const Bucket&, const Bucket&) = default;
    };

    std::int64_t freedBytes = 0;
    std::int64_t trashedBytes = 0;                 // moved to the Trash in the period
    std::int64_t inTrashBytes = 0;                 // of that, what the Trash still holds now
    std::int64_t cleanups = 0;                     // counted clean-ups that removed something
    std::int64_t itemsCleaned = 0;                 // removed by "junk" and "large-files" clean-ups
    std::int64_t appsRemoved = 0;                  // applications "uninstall" clean-ups removed
    std::int64_t startupItemsFixed = 0;            // "startup" clean-ups that removed something
    std::vector<Bucket> buckets;                   // oldest first
    std::optional<ScoreHistory::Point> firstScore; // only when the period holds two scores or more
    std::optional<ScoreHistory::Point> latestScore;
    std::vector<ActivityLog::Entry> recent; // the latest clean-ups that removed something, oldest first
    std::optional<TimePoint> since;         // the earliest counted clean-up

    friend bool operator==(const ActivityReport&, const ActivityReport&) = default;

    // Pure. `now` ends every window; `last30Days` starts 30 calendar days before it (same clock time),
    // and its four bars are 7.5 days of seconds each, the last reaching one second past now. `allTime`
    // has one bar per calendar month, at most six, ending with the current month. Sums that would leave
    // the 64-bit range stop at its bounds.
    // Asked of each item the period's clean-ups moved to the Trash: its bytes there now, or none when it is
    // gone from it.
    using TrashLookup = std::function<std::optional<std::int64_t>(const TrashedItem&)>;

    // Pure but for `stillInTrash`; without it nothing counts as still in the Trash.
    static ActivityReport build(std::span<const ActivityLog::Entry> entries,
                                std::span<const ScoreHistory::Point> scores, Period period, TimePoint now,
                                const Calendar& calendar, std::size_t recentLimit,
                                const TrashLookup& stillInTrash = {});
};

} // namespace sorvane
