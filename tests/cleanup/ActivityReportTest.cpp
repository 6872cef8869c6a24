/*
 * Checks how log entries and score points are condensed into a report for the last 30 days or for
 * all time. The time now, the calendar and the entries are fixed, so totals, bar starts and bar
 * sums can be compared exactly. Berlin time is used because a clock change falls inside the window
 * and its months do not begin at midnight UTC. Amounts are often distinct powers of ten, which
 * lets a sum show which entries went into it. The last test replaces the calendar with one that
 * has no answers.
 */
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "cleanup/ActivityReport.hpp"
#include "core/IcuCalendar.hpp"

namespace sorvane {
namespace {

using namespace std::chrono;
using Entry = ActivityLog::Entry;
using Point = ScoreHistory::Point;
using Period = ActivityReport::Period;

TimePoint at(const char* iso) {
    return parseIsoDate(iso).value();
}

// Berlin moved to summer time on 2025-03-30, so the 30 days before 10 April are 719 hours.
const TimePoint kNow = at("2025-04-10T10:00:00Z");
// Noon in Berlin on both days: 10:00 UTC on 10 April in summer time, 11:00 UTC on 11 March in
// winter time.
const TimePoint kWindowStart = at("2025-03-11T11:00:00Z");
// A quarter of 30 days of 86,400 s: 2,592,000 / 4, or seven and a half days.
constexpr seconds kQuarter{648'000};

const IcuCalendar& berlin() {
    static const IcuCalendar calendar = IcuCalendar::inZone("Europe/Berlin").value();
    return calendar;
}

// Leaves skipped items at 0 and the optional parts unset; tests that need those set them
// afterwards.
Entry entry(TimePoint date, std::string kind, std::int64_t removed, std::int64_t freed, bool dryRun = false) {
    return {date, std::move(kind), removed, freed, 0, dryRun, std::nullopt};
}

ActivityReport build(const std::vector<Entry>& entries, Period period, const std::vector<Point>& scores = {},
                     std::size_t recentLimit = 5) {
    return ActivityReport::build(entries, scores, period, kNow, berlin(), recentLimit);
}

std::vector<std::int64_t> bucketBytes(const ActivityReport& report) {
    std::vector<std::int64_t> bytes;
    for (const auto& bucket : report.buckets)
        bytes.push_back(bucket.freedBytes);
    return bytes;
}

std::vector<TimePoint> bucketStarts(const ActivityReport& report) {
    std::vector<TimePoint> starts;
    for (const auto& bucket : report.buckets)
        starts.push_back(bucket.start);
    return starts;
}

TEST(ActivityReport, EmptyHistory) {
    const auto month = build({}, Period::last30Days);
    EXPECT_EQ(month.freedBytes, 0);
    EXPECT_EQ(month.cleanups, 0);
    EXPECT_TRUE(month.recent.empty());
    // With nothing counted there is no first date and no score, which is kept apart from a zero.
    EXPECT_FALSE(month.since || month.firstScore || month.latestScore);
    EXPECT_EQ(bucketStarts(month), (std::vector{kWindowStart, kWindowStart + kQuarter,
                                                kWindowStart + 2 * kQuarter, kWindowStart + 3 * kQuarter}));
    EXPECT_EQ(bucketBytes(month), (std::vector<std::int64_t>{0, 0, 0, 0}));

    const auto all = build({}, Period::allTime);
    ASSERT_EQ(all.buckets.size(), 1U);
    // Without entries the bars still include the current month, and Berlin's April began at 22:00
    // UTC on 31 March.
    EXPECT_EQ(all.buckets[0], (ActivityReport::Bucket{at("2025-03-31T22:00:00Z"), 0}));
}

TEST(ActivityReport, WindowEndsAreInclusiveAndTheLastBarReachesNow) {
    // Each digit of the total stands for one entry. The 1 lies a second before the window and the
    // 100,000 a second after now, so 10 + 100 + 1,000 + 10,000 remain. An entry exactly on the
    // border of two bars belongs to the later one.
    const auto report = build({entry(kWindowStart - 1s, "junk", 1, 1), entry(kWindowStart, "junk", 1, 10),
                               entry(kWindowStart + kQuarter - 1s, "junk", 1, 100),
                               entry(kWindowStart + kQuarter, "junk", 1, 1'000),
                               entry(kNow, "junk", 1, 10'000), entry(kNow + 1s, "junk", 1, 100'000)},
                              Period::last30Days);
    EXPECT_EQ(report.freedBytes, 11'110);
    EXPECT_EQ(report.cleanups, 4);
    EXPECT_EQ(report.since, kWindowStart);
    // The calendar's 30 days are an hour short of 30 × 86,400 s here; the last bar absorbs that.
    EXPECT_EQ(bucketBytes(report), (std::vector<std::int64_t>{110, 1'000, 0, 10'000}));
}

TEST(ActivityReport, DryRunsCountNowhere) {
    const std::vector<Entry> real{entry(kNow - 24h, "junk", 2, 500), entry(kNow - 48h, "uninstall", 3, 700)};
    auto withDryRuns = real;
    withDryRuns.push_back(entry(kNow - 1h, "junk", 9, 9'000, true));
    // Lies 20 days before the window, so over all time it would move the earliest date and add
    // month bars if it counted.
    withDryRuns.push_back(entry(kWindowStart - 24h * 20, "uninstall", 9, 9'000, true));
    for (const auto period : {Period::last30Days, Period::allTime}) {
        // Compares whole reports, so a dry run that touched any compared part of the report would
        // show.
        EXPECT_EQ(build(withDryRuns, period), build(real, period));
    }
}

// What is still in the Trash is asked of the Trash for the period's own moves only.
TEST(ActivityReport, InTheTrashIsWhatTheLookupStillFindsOfThePeriodsMoves) {
    // Builds an entry whose trashedBytes is the sum of its items, with freedBytes left at 0.
    const auto moved = [](TimePoint date, std::vector<TrashedItem> items, bool dryRun = false) {
        Entry line = entry(date, "junk", static_cast<std::int64_t>(items.size()), 0, dryRun);
        for (const auto& item : items) line.trashedBytes += item.bytes;
        line.trashed = std::move(items);
        return line;
    };
    const std::vector<Entry> entries{
        moved(kNow - 2h, {{"/t/files/a", 1, 1'000}, {"/t/files/b", 2, 2'000}}),
        moved(kNow - 1h, {{"/t/files/c", 3, 4'000}}),
        moved(kWindowStart - 1h, {{"/t/files/old", 4, 8'000}}),
        moved(kNow - 3h, {{"/t/files/dry", 5, 16'000}}, true),
        entry(kNow - 4h, "junk", 1, 0), // from before the items were written: nothing to look for
    };
    std::vector<std::string> asked;
    const auto lookup = [&](const TrashedItem& item) -> std::optional<std::int64_t> {
        asked.push_back(item.path);
        if (item.path == "/t/files/b") return std::nullopt; // emptied or restored since
        // The 100 extra bytes show that the size reported by the lookup is used and not the one in
        // the log.
        return item.bytes + 100;
    };
    const auto report = ActivityReport::build(entries, {}, Period::last30Days, kNow, berlin(), 5, lookup);
    // Everything moved in the period counts here, 1,000 + 2,000 + 4,000, including the item that
    // is no longer found.
    EXPECT_EQ(report.trashedBytes, 7'000);
    EXPECT_EQ(report.inTrashBytes, 1'100 + 4'100);
    // The order of the questions is left open. The comparison still shows that each item was asked
    // for once, and that neither the old nor the dry-run item was.
    std::ranges::sort(asked);
    EXPECT_EQ(asked, (std::vector<std::string>{"/t/files/a", "/t/files/b", "/t/files/c"}));
    // Without a lookup nothing is known to be in the Trash, so the sum is 0.
    EXPECT_EQ(build(entries, Period::last30Days).inTrashBytes, 0);
}

TEST(ActivityReport, CountingRulesByKind) {
    // Ten hours of mixed kinds: two entries removed nothing, "Junk" differs from "junk" only in
    // case, and "photos" is a kind without a counter of its own.
    const auto report = build({entry(kNow - 10h, "junk", 0, 1'000), entry(kNow - 9h, "junk", 4, 10),
                               entry(kNow - 8h, "large-files", 2, 10), entry(kNow - 7h, "uninstall", 12, 10),
                               entry(kNow - 6h, "uninstall", 0, 10), entry(kNow - 5h, "startup", 3, 0),
                               entry(kNow - 4h, "startup", 1, 0), entry(kNow - 3h, "Junk", 5, 10),
                               entry(kNow - 2h, "photos", 7, 10)},
                              Period::last30Days, {}, 100);
    // Bytes count even when no item was removed: 1,000 + 6 × 10.
    EXPECT_EQ(report.freedBytes, 1'060);
    // Entries that removed nothing are not clean-ups, which leaves 7 of the 9.
    EXPECT_EQ(report.cleanups, 7);
    // Just "junk" and "large-files" add items, 4 + 2; the match is case-sensitive.
    EXPECT_EQ(report.itemsCleaned, 6);
    // The uninstall with 12 removed items is one application, and the one with 0 is none.
    EXPECT_EQ(report.appsRemoved, 1);
    // One clean-up per startup item, whatever number of files each took.
    EXPECT_EQ(report.startupItemsFixed, 2);
    EXPECT_EQ(report.recent.size(), 7U);
    EXPECT_EQ(report.recent.front().kind, "junk");
    EXPECT_EQ(report.recent.front().removedItems, 4);
    // The earliest date does include the entry that removed nothing.
    EXPECT_EQ(report.since, kNow - 10h);
}

// One uninstall may remove several applications: the log says how many, and a line from before it said
// stands for one.
TEST(ActivityReport, AppsRemovedCountTheApplicationsOfEachUninstall) {
    auto two = entry(kNow - 3h, "uninstall", 6, 10);
    two.removedApps = 2;
    auto one = entry(kNow - 2h, "uninstall", 2, 10);
    one.removedApps = 1;
    const auto older = entry(kNow - 1h, "uninstall", 4, 10);
    EXPECT_EQ(build({two, one}, Period::last30Days, {}, 100).appsRemoved, 3);
    EXPECT_EQ(build({two, older}, Period::last30Days, {}, 100).appsRemoved, 3);
}

TEST(ActivityReport, RecentKeepsTheLatestInDateOrderWhateverTheInputOrder) {
    std::vector<Entry> entries;
    for (int i = 8; i >= 1; --i)
        entries.push_back(entry(kNow - hours(i), "junk", i, 0));
    // The newest entry of all, but it removed nothing, so the list must pass over it.
    entries.push_back(entry(kNow - 30min, "junk", 0, 0));
    const auto report = build(entries, Period::last30Days);
    ASSERT_EQ(report.recent.size(), 5U);
    // Oldest first among the five kept: from 5 hours ago to 1 hour ago.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(report.recent[i].date, kNow - hours(5 - i));
    EXPECT_TRUE(build(entries, Period::last30Days, {}, 0).recent.empty());

    // Equal dates keep their input order.
    const auto tied = build({entry(kNow, "a", 1, 0), entry(kNow, "b", 1, 0)}, Period::allTime);
    EXPECT_EQ(tied.recent[0].kind, "a");
    EXPECT_EQ(tied.recent[1].kind, "b");
    auto reversed = entries;
    std::ranges::reverse(reversed);
    // The dates all differ, so turning the input round may change nothing in the report.
    EXPECT_EQ(build(reversed, Period::allTime), build(entries, Period::allTime));
}

TEST(ActivityReport, ScoresOfThePeriod) {
    // The points sit on and just beyond both ends of the window, with distinct scores so that a
    // wrong pick shows.
    const Point old{kWindowStart - 1s, 40};
    const Point early{kWindowStart, 50};
    const Point middle{kNow - 24h, 60};
    const Point late{kNow, 70};
    const Point future{kNow + 1s, 99};

    const auto single = build({}, Period::last30Days, {old, middle, future});
    EXPECT_EQ(single.latestScore, middle);
    // A single point fills the latest score alone; the first needs a second point to differ from.
    EXPECT_FALSE(single.firstScore);

    const auto three = build({}, Period::last30Days, {late, old, early, middle, future});
    EXPECT_EQ(three.firstScore, early);
    EXPECT_EQ(three.latestScore, late);

    const auto all = build({}, Period::allTime, {late, old, future});
    // All time has no lower end, so the old point counts, but the one a second in the future still
    // does not.
    EXPECT_EQ(all.firstScore, old);
    EXPECT_EQ(all.latestScore, late);

    const Point tieA{kNow, 1};
    const Point tieB{kNow, 2};
    const auto tied = build({}, Period::allTime, {tieA, tieB});
    // With equal dates the input order decides: the first one given is the first score, the last
    // one given the latest.
    EXPECT_EQ(tied.firstScore, tieA);
    EXPECT_EQ(tied.latestScore, tieB);
}

TEST(ActivityReport, AllTimeHasOneBarPerLocalMonthUpToSix) {
    // Berlin's months: April began at 2025-03-31T22:00Z (summer time), March at 2025-02-28T23:00Z.
    const auto twoMonths =
        build({entry(at("2025-03-31T21:59:59Z"), "junk", 1, 5),
               entry(at("2025-03-31T22:00:00Z"), "junk", 1, 7), entry(kNow, "junk", 1, 11)},
              Period::allTime);
    EXPECT_EQ(bucketStarts(twoMonths), (std::vector{at("2025-02-28T23:00:00Z"), at("2025-03-31T22:00:00Z")}));
    // The first entry falls one second before Berlin's April and goes to March; April gets 7 + 11.
    EXPECT_EQ(bucketBytes(twoMonths), (std::vector<std::int64_t>{5, 18}));

    const auto tenMonths = build(
        {entry(at("2024-06-15T12:00:00Z"), "junk", 1, 1'000), entry(kNow, "junk", 1, 1)}, Period::allTime);
    // June to April spans eleven local months, and the bars keep the newest six, November to
    // April. Winter months begin at 23:00 UTC on the day before, April at 22:00.
    EXPECT_EQ(bucketStarts(tenMonths), (std::vector{at("2024-10-31T23:00:00Z"), at("2024-11-30T23:00:00Z"),
                                                    at("2024-12-31T23:00:00Z"), at("2025-01-31T23:00:00Z"),
                                                    at("2025-02-28T23:00:00Z"), at("2025-03-31T22:00:00Z")}));
    EXPECT_EQ(bucketBytes(tenMonths), (std::vector<std::int64_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(tenMonths.freedBytes, 1'001); // older than every bar, still in the totals
    EXPECT_EQ(tenMonths.since, at("2024-06-15T12:00:00Z"));
}

// Sums stay at the limits of 64 bits instead of wrapping: max + max remains max, and min - 1
// remains min. The totals and the bars are both held to this.
TEST(ActivityReport, SumsStopAtTheBoundsOfTheRange) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    const auto high =
        build({entry(kNow - 2h, "junk", max, max), entry(kNow - 1h, "junk", max, max)}, Period::allTime);
    EXPECT_EQ(high.freedBytes, max);
    EXPECT_EQ(high.itemsCleaned, max);
    EXPECT_EQ(high.buckets.back().freedBytes, max);
    const auto low =
        build({entry(kNow - 2h, "junk", 1, min), entry(kNow - 1h, "junk", 1, -1)}, Period::last30Days);
    EXPECT_EQ(low.freedBytes, min);
}

// A calendar that can compute nothing.
class BrokenCalendar final : public Calendar {
public:
    std::optional<TimePoint> addingDays(TimePoint, int) const override { return std::nullopt; }
    std::optional<TimePoint> addingMonths(TimePoint, int) const override { return std::nullopt; }
    std::optional<TimePoint> startOfMonth(TimePoint) const override { return std::nullopt; }
    std::optional<int> monthsBetween(TimePoint, TimePoint) const override { return std::nullopt; }
};

TEST(ActivityReport, WithoutCalendarAnswersTheWindowIsOpenAndMonthsHaveNoBars) {
    const std::vector<Entry> entries{entry(kNow - 24h * 400, "junk", 1, 5), entry(kNow, "junk", 1, 7)};
    const BrokenCalendar broken;
    const auto month = ActivityReport::build(entries, {}, Period::last30Days, kNow, broken, 5);
    // With no start to the window, even the entry from 400 days ago counts: 5 + 7.
    EXPECT_EQ(month.freedBytes, 12);
    // The bars then start at now itself, so the old entry lies before all of them and the first
    // bar holds just the 7.
    EXPECT_EQ(bucketStarts(month),
              (std::vector{kNow, kNow + kQuarter, kNow + 2 * kQuarter, kNow + 3 * kQuarter}));
    EXPECT_EQ(bucketBytes(month), (std::vector<std::int64_t>{7, 0, 0, 0}));
    // Month bars need the calendar to find where months begin, so without it there are none.
    EXPECT_TRUE(ActivityReport::build(entries, {}, Period::allTime, kNow, broken, 5).buckets.empty());
}

} // namespace
} // namespace sorvane
