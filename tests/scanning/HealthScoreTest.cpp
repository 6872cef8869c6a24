/*
 * Pins down how a health score between 0 and 100 is worked out and which measurements reach it.
 * CheckupScoring::healthInputs filters the raw measurements by the fixed and dismissed findings
 * and the drive warning switch; HealthScore::score then takes a penalty off 100 for each problem
 * left. A sample with all the problems present scores 46, and the dismissal tests compare against
 * that number. The penalty table builds its inputs by hand, so a failure there points to the
 * weights and not to the filtering.
 */
#include <gtest/gtest.h>
#include <vector>

#include "scanning/CheckupScoring.hpp"
#include "scanning/HealthScore.hpp"

namespace sorvane {
namespace {

using F = CheckupFinding;
using Pressure = MemorySnapshot::Pressure;

// Every problem present: 5.5 GB of junk, one suspicious and two broken items, memory warning,
// no Full Disk Access, three unused applications, drive issues, low space, unsafe network.
HealthInputs measured(const CheckupFindingSet& fixed = {}, const CheckupFindingSet& dismissed = {},
                      bool diskWarnings = true) {
    // The two startup counts are neighbouring plain integers; their different values, 1 and 2,
    // make a swap show up in the comparison below.
    return CheckupScoring::healthInputs(ByteCount{5'500'000'000}, fixed, dismissed, 1, 2, Pressure::warning,
                                        true, 3, DriveStatus::issues, diskWarnings, true, true);
}

TEST(HealthScore, WorkedExampleGivesFortySix) {
    const HealthInputs inputs = measured();
    EXPECT_EQ(inputs, (HealthInputs{ByteCount{5'500'000'000}, 1, 2, Pressure::warning, true, 3,
                                    DriveStatus::issues, true, true}));
    // 100 less 10 (five whole GB of junk), 10 (suspicious), 6 (two broken), 5 (memory), 3 (disk
    // access), 3 (unused), 8 (drive), 4 (space) and 5 (network): 100 - 54 = 46.
    EXPECT_EQ(HealthScore::score(inputs), 46);
}

TEST(HealthScore, PenaltiesAndCaps) {
    struct Case {
        const char* name;
        HealthInputs inputs;
        std::int64_t score;
    };
    // Between the first and last rows, each sets one field, so 100 minus the score is that field's
    // penalty. Junk costs 2 per whole GB up to 30, broken items 3 each up to 9, unused
    // applications stop at 5. Suspicious items cost 10 each until the score stops at 0, so the
    // last row has none of them: 30 + 9 + 10 + 3 + 5 + 20 + 4 + 5 = 86 leaves 14.
    const std::vector<Case> cases{
        {"clean", {}, 100},
        {"junk just under 1 GB", {.junk = ByteCount{999'999'999}}, 100},
        {"junk 1 GB", {.junk = ByteCount{1'000'000'000}}, 98},
        {"junk 15 GB", {.junk = ByteCount{15'000'000'000}}, 70},
        {"junk 40 GB", {.junk = ByteCount{40'000'000'000}}, 70},
        {"one suspicious", {.suspiciousStartupItems = 1}, 90},
        {"twelve suspicious", {.suspiciousStartupItems = 12}, 0},
        {"three broken", {.brokenStartupItems = 3}, 91},
        {"four broken", {.brokenStartupItems = 4}, 91},
        {"pressure warning", {.memoryPressure = Pressure::warning}, 95},
        {"pressure critical", {.memoryPressure = Pressure::critical}, 90},
        {"no full disk access", {.missingFullDiskAccess = true}, 97},
        {"seven unused", {.unusedApps = 7}, 95},
        {"drive issues", {.diskStatus = DriveStatus::issues}, 92},
        {"drive critical", {.diskStatus = DriveStatus::critical}, 80},
        {"drive unknown", {.diskStatus = DriveStatus::unknown}, 100},
        {"low space", {.lowDiskSpace = true}, 96},
        {"unsafe wifi", {.unsafeWiFi = true}, 95},
        {"every capped term at its cap",
         {ByteCount{99'000'000'000}, 0, 99, Pressure::critical, true, 99, DriveStatus::critical, true, true},
         14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HealthScore::score(c.inputs), c.score) << c.name;
}

TEST(CheckupScoring, JunkCountsOnlyAboveThresholdAndUnfixed) {
    const auto junkOf = [](std::int64_t bytes, const CheckupFindingSet& fixed,
                           const CheckupFindingSet& dismissed) {
        return CheckupScoring::healthInputs(ByteCount{bytes}, fixed, dismissed, 0, 0, Pressure::normal, false,
                                            0, DriveStatus::healthy, true, false, false)
            .junk.bytes;
    };
    EXPECT_EQ(junkOf(150'000'000, {}, {}), 150'000'000); // kept, though it costs nothing
    EXPECT_EQ(junkOf(99'999'999, {}, {}), 0);
    EXPECT_EQ(junkOf(5'000'000'000, {F::junk}, {}), 0);
    EXPECT_EQ(junkOf(5'000'000'000, {}, {F::junk}), 0);
    // A fix recorded for another finding leaves the junk figure alone.
    EXPECT_EQ(junkOf(5'000'000'000, {F::brokenStartup}, {}), 5'000'000'000);

    EXPECT_EQ(HealthScore::score(CheckupScoring::healthInputs(ByteCount{150'000'000}, {}, {}, 0, 0,
                                                              Pressure::normal, false, 0,
                                                              DriveStatus::healthy, true, false, false)),
              100);
}

TEST(CheckupScoring, EachDismissalRemovesOnlyItsTerm) {
    struct Case {
        F dismissed;
        std::int64_t score; // from 46
    };
    // Each score is 46 plus the penalty that the dismissal gives back, such as 46 + 8 = 54 for the
    // drive. The battery finding has no term in the score, so dismissing it changes nothing.
    const std::vector<Case> cases{
        {F::junk, 56},           {F::suspiciousStartup, 56}, {F::brokenStartup, 52}, {F::memoryPressure, 51},
        {F::fullDiskAccess, 49}, {F::unusedApps, 49},        {F::diskHealth, 54},    {F::lowSpace, 50},
        {F::unsafeWiFi, 51},     {F::battery, 46},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HealthScore::score(measured({}, {c.dismissed})), c.score) << toRaw(c.dismissed);
    }
    // Fixed counts for junk only.
    EXPECT_EQ(HealthScore::score(measured({F::brokenStartup, F::suspiciousStartup})), 46);
    EXPECT_EQ(HealthScore::score(measured({F::junk})), 56);

    const auto all = allCases<F>();
    // With all findings dismissed nothing but defaults may remain. An input added without a
    // dismissal that resets it would break this equality as soon as measured() gives it a value.
    EXPECT_EQ(measured({}, CheckupFindingSet(all.begin(), all.end())), HealthInputs{});
}

TEST(CheckupScoring, DriveCountsOnlyWithDiskWarningsOn) {
    // With drive warnings off the status becomes healthy before scoring, which returns the 8
    // points: 46 + 8 = 54. A critical drive, worth 20 points otherwise, then costs nothing either.
    EXPECT_EQ(measured({}, {}, false).diskStatus, DriveStatus::healthy);
    EXPECT_EQ(HealthScore::score(measured({}, {}, false)), 54);
    const auto critical = CheckupScoring::healthInputs(ByteCount{}, {}, {}, 0, 0, Pressure::normal, false, 0,
                                                       DriveStatus::critical, false, false, false);
    EXPECT_EQ(HealthScore::score(critical), 100);
}

} // namespace
} // namespace sorvane
