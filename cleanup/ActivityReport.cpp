/*
 * Condenses the clean-up log and the score history into the totals, recent entries, scores and
 * chart bars of one period. It first picks the real clean-ups inside the window and sorts them by
 * date; the totals, the recent list and the bars all draw on that selection. The sorting must come
 * first, as later steps take the front as the oldest entry and the end as the newest. Sums stop at
 * the limits of their type instead of overflowing.
 */
#include "cleanup/ActivityReport.hpp"

#include <algorithm>
#include <limits>

namespace sorvane {

namespace {

using std::chrono::seconds;

// Only edited log lines come near the bounds; the report must still be built.
void addSaturating(std::int64_t& sum, std::int64_t value) {
    // The builtin returns true when the exact sum does not fit. That takes two operands of the
    // same sign, so the sign of the added value tells which limit was passed.
    std::int64_t result = 0;
    if (__builtin_add_overflow(sum, value, &result)) {
        result =
            value > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    sum = result;
}

// Both ends belong to the window, and anything dated after now is left out.
bool inWindow(TimePoint date, TimePoint from, TimePoint now) {
    return date >= from && date <= now;
}

// The start belongs to the range and the end does not, so an entry on the border of two bars is
// counted only in the later one.
std::int64_t freedWithin(std::span<const ActivityLog::Entry* const> entries, TimePoint start, TimePoint end) {
    std::int64_t sum = 0;
    for (const auto* entry : entries) {
        if (entry->date >= start && entry->date < end)
            addSaturating(sum, entry->freedBytes);
    }
    return sum;
}

std::vector<ActivityReport::Bucket> lastThirtyDaysBuckets(std::span<const ActivityLog::Entry* const> counted,
                                                          std::optional<TimePoint> windowStart,
                                                          TimePoint now) {
    constexpr seconds span{648'000}; // a quarter of 30 days of 86,400 seconds
    const TimePoint base = windowStart.value_or(now);
    std::vector<ActivityReport::Bucket> buckets;
    for (int i = 0; i < 4; ++i) {
        // The bars start 0, 7.5, 15 and 22.5 days after the base.
        const TimePoint start = base + i * span;
        // The last bar takes up what the calendar's 30 days differ from 30 × 86,400 s, and an entry
        // dated exactly now.
        const TimePoint end = i == 3 ? now + seconds(1) : base + (i + 1) * span;
        buckets.push_back({start, freedWithin(counted, start, end)});
    }
    return buckets;
}

std::vector<ActivityReport::Bucket> monthlyBuckets(std::span<const ActivityLog::Entry* const> counted,
                                                   TimePoint now, const Calendar& calendar) {
    const TimePoint currentMonth = calendar.startOfMonth(now).value_or(now);
    std::optional<TimePoint> firstMonth;
    if (!counted.empty())
        firstMonth = calendar.startOfMonth(counted.front()->date);
    // With the oldest entry in March and now in May, the difference is 2 and three bars result.
    // The clamp gives at least the current month and at most six, so older entries count in the
    // totals but have no bar. The front is the oldest entry only because the caller has sorted the
    // list.
    const int months = calendar.monthsBetween(firstMonth.value_or(currentMonth), currentMonth).value_or(0);
    const int count = std::clamp(months + 1, 1, 6);

    std::vector<ActivityReport::Bucket> buckets;
    for (int k = count - 1; k >= 0; --k) {
        const auto start = calendar.addingMonths(currentMonth, -k);
        const auto end = start ? calendar.addingMonths(*start, 1) : std::nullopt;
        // A month the calendar cannot work out is left out, so there may be fewer bars than count.
        if (!start || !end)
            continue;
        buckets.push_back({*start, freedWithin(counted, *start, *end)});
    }
    return buckets;
}

} // namespace

ActivityReport ActivityReport::build(std::span<const ActivityLog::Entry> entries,
                                     std::span<const ScoreHistory::Point> scores, Period period,
                                     TimePoint now, const Calendar& calendar, std::size_t recentLimit,
                                     const TrashLookup& stillInTrash) {
    const std::optional<TimePoint> windowStart =
        period == Period::last30Days ? calendar.addingDays(now, -30) : std::nullopt;

    // Without a window start the window is open towards the past.
    const TimePoint from = windowStart.value_or(TimePoint::min());

    // Pointers into the caller's entries avoid copying them; only those that reach the recent list
    // are copied into the report.
    std::vector<const ActivityLog::Entry*> counted;
    for (const auto& entry : entries) {
        if (!entry.dryRun && inWindow(entry.date, from, now))
            counted.push_back(&entry);
    }
    // Entries with equal dates keep their order in the log.
    std::ranges::stable_sort(counted, {}, [](const ActivityLog::Entry* entry) { return entry->date; });

    ActivityReport report;
    std::vector<const ActivityLog::Entry*> removing;
    for (const auto* entry : counted) {
        addSaturating(report.freedBytes, entry->freedBytes);
        addSaturating(report.trashedBytes, entry->trashedBytes);
        // Without a lookup the sum stays zero, and an item for which the lookup has no answer adds
        // nothing.
        if (stillInTrash) {
            for (const TrashedItem& item : entry->trashed)
                addSaturating(report.inTrashBytes, stillInTrash(item).value_or(0));
        }
        // An entry that removed nothing still adds its bytes to the totals, but is neither counted
        // as a clean-up nor listed as recent.
        const bool removed = entry->removedItems > 0;
        if (removed) {
            ++report.cleanups;
            removing.push_back(entry);
        }
        if (entry->kind == "junk" || entry->kind == "large-files")
            addSaturating(report.itemsCleaned, entry->removedItems);
        // A line from before the count of applications stands for one.
        if (entry->kind == "uninstall" && removed)
            addSaturating(report.appsRemoved, std::max<std::int64_t>(entry->removedApps, 1));
        // One clean-up per startup item, however many files (a unit and its links) it took.
        if (entry->kind == "startup" && removed)
            ++report.startupItemsFixed;
    }
    // With a limit of 3 and 5 entries the copy starts at the third, so the newest three appear,
    // oldest first. Taking the smaller number keeps the iterator from stepping before the
    // beginning.
    const std::size_t keep = std::min(recentLimit, removing.size());
    for (auto it = removing.end() - static_cast<std::ptrdiff_t>(keep); it != removing.end(); ++it) {
        report.recent.push_back(**it);
    }
    if (!counted.empty())
        report.since = counted.front()->date;

    std::vector<const ScoreHistory::Point*> periodScores;
    for (const auto& point : scores) {
        if (inWindow(point.date, from, now))
            periodScores.push_back(&point);
    }
    std::ranges::stable_sort(periodScores, {}, [](const ScoreHistory::Point* point) { return point->date; });
    if (!periodScores.empty())
        report.latestScore = *periodScores.back();
    // A single score is only the latest; a first one is given when there are two points to
    // compare.
    if (periodScores.size() >= 2)
        report.firstScore = *periodScores.front();

    report.buckets = period == Period::last30Days ? lastThirtyDaysBuckets(counted, windowStart, now)
                                                  : monthlyBuckets(counted, now, calendar);
    return report;
}

} // namespace sorvane
