// What the activity report screen makes of a built report: bar heights and the peak, the sentences, the
// score tile and its trend.

#include <gtest/gtest.h>

#include "app/checkup/ReportContent.hpp"

namespace sorvane::testing {
namespace {

// The ".many" keys serve counts other than one, so 1 gives "1 file" and 4 gives "4 files". The
// square brackets mark where a name was put in, which shows that the name came from the entry and
// not from the wording.
const Localizer t = Localizer::fromTables(
    "en",
    {{"report.did.junk", "junk"},
     {"report.did.largeFiles", "%d file"},
     {"report.did.largeFiles.many", "%d files"},
     {"report.did.uninstall", "uninstalled [%@]"},
     {"report.did.uninstallLeftovers", "uninstalled [%1$@] +%2$d leftover"},
     {"report.did.uninstallLeftovers.many", "uninstalled [%1$@] +%2$d leftovers"},
     {"report.did.startup", "%d startup"},
     {"report.did.startup.many", "%d startups"},
     {"report.anApp", "an app"},
     {"log.kind.photos", "Similar photos"},
     {"report.week", "W%d"},
     {"report.scoreUp", "up from %d"},
     {"report.scoreDown", "down from %d"},
     {"report.scoreSame", "same"},
     {"report.toTrash", "%@ to Trash"},
     {"report.deletedAndTrashed", "%1$@ deleted, %2$@ to Trash"}},
    {});

ActivityReport::Bucket bucket(std::int64_t bytes) {
    return {TimePoint{}, bytes};
}

// Freed bytes, trashed bytes and the number of applications are set on the returned entry by the
// tests that need them.
ActivityLog::Entry entry(std::string kind, std::int64_t removed, std::optional<std::string> detail = {}) {
    return {TimePoint{}, std::move(kind), removed, 0, 0, false, std::move(detail)};
}

TEST(ReportContent, BarsScaleToThePeakAndNeverVanish) {
    using Bars = std::vector<ReportContent::Bar>;
    // With a peak of 0 there is nothing to scale against: both bars get the floor height of 8 and
    // neither is marked as the peak.
    EXPECT_EQ(ReportContent::bars(std::vector{bucket(0), bucket(0)}), (Bars{{8, false}, {8, false}}));
    EXPECT_EQ(ReportContent::bars(std::vector{bucket(1), bucket(0)}), (Bars{{96, true}, {8, false}}));
    // A tie marks each of the largest buckets, not just the first.
    EXPECT_EQ(ReportContent::bars(std::vector{bucket(500), bucket(500)}), (Bars{{96, true}, {96, true}}));
    // Heights are shares of 96: 500 of 1000 gives 48, while 50 of 1000 would give 4.8 and is
    // raised to the floor of 8.
    EXPECT_EQ(ReportContent::bars(std::vector{bucket(1000), bucket(500), bucket(50)}),
              (Bars{{96, true}, {48, false}, {8, false}}));
    EXPECT_TRUE(ReportContent::bars({}).empty());
    // The index counts from zero and the label from one, so index 2 reads W3.
    EXPECT_EQ(ReportContent::bucketLabel(bucket(0), 2, ActivityReport::Period::last30Days, t), "W3");
}

TEST(ReportContent, SentencesByKind) {
    // For an uninstall the removed count includes the application itself: 7 removed means 6
    // leftovers, and 1 means none. A count of 0 must not turn into -1 leftovers, so it reads like
    // a plain uninstall.
    const std::vector<std::pair<ActivityLog::Entry, QString>> cases{
        {entry("junk", 12), "junk"},
        {entry("large-files", 1), "1 file"},
        {entry("large-files", 4), "4 files"},
        {entry("uninstall", 1, "Editor"), "uninstalled [Editor]"},
        {entry("uninstall", 1), "uninstalled [an app]"},
        {entry("uninstall", 2, "Editor"), "uninstalled [Editor] +1 leftover"},
        {entry("uninstall", 7, "Editor"), "uninstalled [Editor] +6 leftovers"},
        {entry("uninstall", 0, "Editor"), "uninstalled [Editor]"},
        // One line per startup item, however many files it took.
        {entry("startup", 3), "1 startup"},
        {entry("photos", 2), "Similar photos"},
        // A word the program does not write is shown as it is, never looked up as a key.
        {entry("report.did.junk", 1), "report.did.junk"},
        {entry("rocket", 1), "rocket"},
    };
    for (const auto& [e, expected] : cases) EXPECT_EQ(ReportContent::sentence(e, t), expected) << e.kind;
    // Two applications and what went with them: the leftovers are the rest.
    auto two = entry("uninstall", 6, "Notetaker, Tidyup");
    // 6 removed items less 2 applications leaves the 4 in the sentence.
    two.removedApps = 2;
    EXPECT_EQ(ReportContent::sentence(two, t), "uninstalled [Notetaker, Tidyup] +4 leftovers");
    EXPECT_EQ(ReportContent::symbol("photos"), "photo.on.rectangle");
    EXPECT_EQ(ReportContent::symbol("duplicates"), "photo.on.rectangle");
    EXPECT_EQ(ReportContent::symbol("uninstall"), "square.grid.2x2");
    // A kind without a symbol of its own falls back to the checkmark.
    EXPECT_EQ(ReportContent::symbol("rocket"), "checkmark");
}

// Deleted and trashed bytes are each named once both happened; an uninstall often does both.
TEST(ReportContent, BytesTellDeletedAndTrashedApart) {
    const auto bytes = [](std::int64_t freed, std::int64_t trashed) {
        auto e = entry("uninstall", 3, "Notetaker");
        e.freedBytes = freed;
        e.trashedBytes = trashed;
        return ReportContent::bytesText(e, t);
    };
    // Amounts use decimal units, so 208'000 bytes read 208 KB. An amount of 0 drops its half of
    // the sentence, and two zeros leave a dash instead of "0 KB".
    EXPECT_EQ(bytes(208'000, 266'000), "208 KB deleted, 266 KB to Trash");
    EXPECT_EQ(bytes(208'000, 0), "208 KB");
    EXPECT_EQ(bytes(0, 266'000), "266 KB to Trash");
    EXPECT_EQ(bytes(0, 0), "—");
}

TEST(ReportContent, ScoreFallsBackOnTheCheckupAndTrendsNeedTwoPoints) {
    ActivityReport report;
    // The flag says whether the 70 counts at all; while it is false the tile stays a dash,
    // although a number was passed.
    EXPECT_EQ(ReportContent::scoreText(report, false, 70), "—");
    EXPECT_EQ(ReportContent::scoreText(report, true, 70), "70");
    EXPECT_FALSE(ReportContent::trendText(report, t));
    report.latestScore = ScoreHistory::Point{TimePoint{}, 82};
    // A score held by the report wins over the 70 passed in.
    EXPECT_EQ(ReportContent::scoreText(report, true, 70), "82");
    // The first score is still unset here, and one point makes no trend.
    EXPECT_FALSE(ReportContent::trendText(report, t));
    // The text names the first score and compares it with the latest, 82: from 60 it went up, from
    // 90 down.
    for (const auto& [first, text] : std::vector<std::pair<int, QString>>{{60, "up from 60"}, {90, "down from 90"},
                                                                          {82, "same"}}) {
        report.firstScore = ScoreHistory::Point{TimePoint{}, first};
        EXPECT_EQ(ReportContent::trendText(report, t), text);
    }
}

} // namespace
} // namespace sorvane::testing
