/*
 * Checks when `MenuAlerts::due` reports a low disk or critical memory pressure and when it keeps
 * quiet. The object remembers in `lastShown` when each kind was last reported, and a kind is
 * silent until the cooldown given to the constructor, in seconds, has passed since then. Calls
 * therefore build on one another and their order matters. Times are passed in, so no test waits or
 * reads the clock.
 */
#include <gtest/gtest.h>
#include <vector>

#include "scanning/MenuAlerts.hpp"

namespace sorvane {
namespace {

using Clock = std::chrono::system_clock;
using Kind = MenuAlerts::Kind;
using Pressure = MemorySnapshot::Pressure;
using std::chrono::seconds;

// A fixed moment, so that every run compares the same times; `at` counts seconds from it.
const Clock::time_point start = Clock::time_point{} + seconds{1'700'000'000};

Clock::time_point at(std::int64_t offset) {
    return start + seconds{offset};
}

TEST(MenuAlerts, RawTexts) {
    EXPECT_EQ(toRaw(Kind::lowDisk), "lowDisk");
    EXPECT_EQ(toRaw(Kind::memoryPressure), "memoryPressure");
    EXPECT_EQ(MenuAlerts(21'600), MenuAlerts(21'600));
    EXPECT_TRUE(MenuAlerts(21'600).lastShown.empty());
}

// Each step calls `due` on the same value; the cooldown is six hours.
TEST(MenuAlerts, CooldownPerKind) {
    struct Step {
        const char* name;
        std::int64_t offset;
        bool lowDisk;
        Pressure pressure;
        std::vector<Kind> expected;
    };
    // Silent calls do not restart the cooldown: after the alerts at 0, those at 3'600 and 21'599
    // leave the times alone, so 21'600 is due again. That alert sets a new end at 43'200, which
    // the steps from 50'000 on have passed. When both are due, low disk comes first.
    const std::vector<Step> steps{
        {"first call, both active", 0, true, Pressure::critical, {Kind::lowDisk, Kind::memoryPressure}},
        {"an hour later", 3'600, true, Pressure::critical, {}},
        {"a second before the cooldown ends", 21'599, true, Pressure::critical, {}},
        {"exactly the cooldown later",
         21'600,
         true,
         Pressure::critical,
         {Kind::lowDisk, Kind::memoryPressure}},
        {"warning pressure never alerts", 50'000, false, Pressure::warning, {}},
        {"low disk returns after its cooldown", 50'001, true, Pressure::warning, {Kind::lowDisk}},
        {"memory alone once its cooldown passed", 50'002, false, Pressure::critical, {Kind::memoryPressure}},
    };
    MenuAlerts alerts(21'600);
    for (const auto& step : steps)
        EXPECT_EQ(alerts.due(step.lowDisk, step.pressure, at(step.offset)), step.expected) << step.name;
    // The kinds keep separate times: each holds that of its own last alert, one second apart.
    EXPECT_EQ(alerts.lastShown.at(Kind::lowDisk), at(50'001));
    EXPECT_EQ(alerts.lastShown.at(Kind::memoryPressure), at(50'002));
}

TEST(MenuAlerts, ClearedConditionKeepsItsCooldown) {
    MenuAlerts alerts(21'600);
    EXPECT_EQ(alerts.due(true, Pressure::normal, at(0)), std::vector<Kind>{Kind::lowDisk});
    EXPECT_TRUE(alerts.due(false, Pressure::normal, at(600)).empty());
    EXPECT_EQ(alerts.lastShown.at(Kind::lowDisk), at(0)); // untouched while inactive
    EXPECT_TRUE(alerts.due(true, Pressure::normal, at(1'200)).empty());
    // Counted from the alert at 0, not from when the condition cleared at 600 or returned at
    // 1'200. A value hovering around its limit thus cannot alert at every return.
    EXPECT_EQ(alerts.due(true, Pressure::normal, at(21'600)), std::vector<Kind>{Kind::lowDisk});
}

TEST(MenuAlerts, DateInTheFutureSilencesUntilItPlusCooldown) {
    MenuAlerts alerts(21'600);
    alerts.lastShown[Kind::memoryPressure] = at(10'000); // the clock was set back after it
    EXPECT_TRUE(alerts.due(false, Pressure::critical, at(0)).empty());
    // 10'000 + 21'600 = 31'600 is the first moment allowed; one second earlier is still silent.
    EXPECT_TRUE(alerts.due(false, Pressure::critical, at(31'599)).empty());
    EXPECT_EQ(alerts.due(false, Pressure::critical, at(31'600)), std::vector<Kind>{Kind::memoryPressure});
}

} // namespace
} // namespace sorvane
