/*
 * Checks the checkup's logic on plain values, without scanning anything. CheckupFindings turns a
 * set of inputs into an ordered list of findings, and CheckupFixing picks those that can be
 * repaired automatically and are still open. CheckupProgress turns the state of the steps into a
 * fraction and the key of the current step, using the shares in CheckupWeights. Nearly all of it
 * is table-driven, so a new rule usually means a new row.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scanning/CheckupFindings.hpp"
#include "scanning/CheckupFixing.hpp"
#include "scanning/CheckupProgress.hpp"
#include "scanning/CheckupWeights.hpp"

namespace sorvane {
namespace {

using F = CheckupFinding;
using Pressure = MemorySnapshot::Pressure;

// A finished checkup with nothing to report. The flag is needed because evaluate() returns nothing
// before the checkup is done, which would make every case below look quiet.
CheckupInputs quietDone() {
    CheckupInputs inputs;
    inputs.checkupDone = true;
    return inputs;
}

// These texts are written to storage, so renaming one would make saved data unreadable. Matching
// is exact, including case, and an unknown or empty text gives no finding instead of a default
// one.
TEST(CheckupFinding, RawTextsAreTheStoredFormat) {
    const std::vector<std::string> expected{
        "junk",          "unsafeWiFi", "diskHealth",     "battery",       "lowSpace", "suspiciousStartup",
        "brokenStartup", "unusedApps", "fullDiskAccess", "memoryPressure"};
    std::vector<std::string> raw;
    for (F finding : allCases<F>())
        raw.emplace_back(toRaw(finding));
    EXPECT_EQ(raw, expected);
    for (const char* bad : {"Junk", "JUNK", "unsafewifi", "memory_pressure", ""}) {
        EXPECT_FALSE(fromRaw<F>(bad)) << bad;
    }
    // A list is stored in the order it has, not in the order of the enumeration.
    EXPECT_EQ(nlohmann::json(std::vector<F>{F::lowSpace, F::junk}).dump(), R"(["lowSpace","junk"])");
}

TEST(CheckupFindings, EachTestRaisesItsFindingAtItsBoundary) {
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*change)(CheckupInputs&);
        std::vector<F> expected;
    };
    // Each row departs from the quiet state in one respect, so a finding can be traced to its
    // cause. Junk counts from 100,000,000 bytes inclusive; one byte less raises nothing. Of the
    // drive states only issues and critical raise a finding, while unknown and a missing report
    // stay silent.
    const std::vector<Case> cases{
        {"nothing", [](CheckupInputs&) {}, {}},
        {"junk at threshold", [](CheckupInputs& i) { i.junkBytes = 100'000'000; }, {F::junk}},
        {"junk below threshold", [](CheckupInputs& i) { i.junkBytes = 99'999'999; }, {}},
        {"unsafe wifi", [](CheckupInputs& i) { i.wifiUnsafe = true; }, {F::unsafeWiFi}},
        {"drive issues", [](CheckupInputs& i) { i.diskStatus = DriveStatus::issues; }, {F::diskHealth}},
        {"drive critical", [](CheckupInputs& i) { i.diskStatus = DriveStatus::critical; }, {F::diskHealth}},
        {"drive critical, warnings off",
         [](CheckupInputs& i) {
             i.diskStatus = DriveStatus::critical;
             // Switching the warnings off silences even a critical drive.
             i.diskWarningsEnabled = false;
         },
         {}},
        {"drive unknown", [](CheckupInputs& i) { i.diskStatus = DriveStatus::unknown; }, {}},
        {"drive healthy", [](CheckupInputs& i) { i.diskStatus = DriveStatus::healthy; }, {}},
        {"no drive report", [](CheckupInputs& i) { i.diskStatus.reset(); }, {}},
        {"battery", [](CheckupInputs& i) { i.batteryNeedsService = true; }, {F::battery}},
        {"low space", [](CheckupInputs& i) { i.lowDiskSpace = true; }, {F::lowSpace}},
        {"suspicious", [](CheckupInputs& i) { i.suspiciousStartupCount = 1; }, {F::suspiciousStartup}},
        {"broken", [](CheckupInputs& i) { i.brokenStartupCount = 2; }, {F::brokenStartup}},
        {"unused", [](CheckupInputs& i) { i.unusedAppsCount = 3; }, {F::unusedApps}},
        {"no full disk access", [](CheckupInputs& i) { i.hasFullDiskAccess = false; }, {F::fullDiskAccess}},
        {"pressure warning",
         [](CheckupInputs& i) { i.memoryPressure = Pressure::warning; },
         {F::memoryPressure}},
        {"pressure critical",
         [](CheckupInputs& i) { i.memoryPressure = Pressure::critical; },
         {F::memoryPressure}},
    };
    for (const auto& c : cases) {
        // Built afresh for each row, so no change carries over into the next.
        CheckupInputs inputs = quietDone();
        c.change(inputs);
        EXPECT_EQ(CheckupFindings::evaluate(inputs), c.expected) << c.name;
    }
}

TEST(CheckupFindings, AllOrNothing) {
    // The values are matched to the members by position, so a member added or moved in
    // CheckupInputs shifts them.
    CheckupInputs all{true,  10'000'000'000,    true, true, DriveStatus::critical, true, true, 1, 1, 1,
                      false, Pressure::critical};
    const auto cases = allCases<F>();
    // With everything wrong at once, the findings come in the order of the enumeration, each
    // exactly once.
    EXPECT_EQ(CheckupFindings::evaluate(all), std::vector<F>(cases.begin(), cases.end()));

    // The inputs are otherwise unchanged, so the flag alone suppresses all the findings.
    all.checkupDone = false;
    EXPECT_TRUE(CheckupFindings::evaluate(all).empty());
}

TEST(CheckupFixing, AutoFixableAndPending) {
    EXPECT_EQ(CheckupFixing::autoFixable(), (CheckupFindingSet{F::junk, F::brokenStartup}));

    struct Case {
        CheckupFindingSet findings, fixed, skipped;
        std::vector<F> expected;
    };
    // A fix is pending if its finding was raised, can be fixed automatically and was not skipped.
    // Having been fixed removes junk but not brokenStartup. The last row shows that a fixed entry
    // without a finding adds nothing.
    const std::vector<Case> cases{
        {{F::junk, F::brokenStartup, F::battery}, {}, {}, {F::junk, F::brokenStartup}},
        {{F::junk, F::brokenStartup}, {F::junk}, {}, {F::brokenStartup}},
        {{F::junk, F::brokenStartup}, {}, {F::junk, F::brokenStartup}, {}},
        {{F::brokenStartup}, {F::brokenStartup}, {}, {F::brokenStartup}}, // fixed is not asked for it
        {{F::junk}, {}, {F::brokenStartup}, {F::junk}},
        {{F::battery, F::lowSpace}, {}, {}, {}},
        {{}, {F::junk}, {}, {}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(CheckupFixing::pendingFixes(c.findings, c.fixed, c.skipped), c.expected) << "case " << i;
    }
}

TEST(CheckupProgress, WeightsFractionAndStepKey) {
    EXPECT_NEAR(CheckupWeights::memory, 0.03, 1e-12);
    // Memory gets what the other three shares leave over, so the four always add up to 1.
    EXPECT_DOUBLE_EQ(CheckupWeights::memory, 1.0 - 0.55 - 0.35 - 0.07);
    // Running totals of the shares: 0.55, then + 0.35 = 0.9, + 0.07 = 0.97, + 0.03 = 1.
    EXPECT_EQ(CheckupWeights::stepEnds, (std::array<double, 4>{0.55, 0.9, 0.97, 1.0}));

    struct Case {
        bool startup;
        double junk, apps;
        double fraction;
        const char* key;
    };
    // The fraction is 0.55 * junk + 0.35 * apps, plus 0.07 once startup is done: 0.55 + 0.35 * 0.5
    // = 0.725 in the fourth row. The key names the first unfinished step in the order junk, apps,
    // startup, memory, so an early startup raises the fraction but leaves the key at junk.
    // Memory's own share is not added, hence 0.97 when the other three are done.
    const std::vector<Case> cases{
        {false, 0, 0, 0, "checkup.step.junk"},      {false, 0.5, 0, 0.275, "checkup.step.junk"},
        {true, 0.5, 0, 0.345, "checkup.step.junk"}, {false, 1, 0.5, 0.725, "checkup.step.apps"},
        {false, 1, 1, 0.9, "checkup.step.startup"}, {true, 1, 1, 0.97, "checkup.step.memory"},
        {true, 3, 2, 1.0, "checkup.step.memory"},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(CheckupProgress::fraction(c.startup, c.junk, c.apps), c.fraction, 1e-12)
            << c.startup << ' ' << c.junk << ' ' << c.apps;
        EXPECT_EQ(CheckupProgress::stepKey(c.startup, c.junk, c.apps), c.key)
            << c.startup << ' ' << c.junk << ' ' << c.apps;
    }
    // The shares alone would add up to 1.65 + 0.7 + 0.07 = 2.42 here. The sum is capped, and the
    // exact comparison shows that it does not pass 1 even by a rounding error.
    EXPECT_EQ(CheckupProgress::fraction(true, 3, 2), 1.0);
}

} // namespace
} // namespace sorvane
