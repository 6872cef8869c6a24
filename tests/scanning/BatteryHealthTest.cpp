/*
 * Checks how battery facts become a BatteryHealth value, along two routes. parse() takes a JSON
 * object of battery properties, which most tests build by hand. On the other route properties()
 * translates a power-supply folder into the same keys, and read() gives the finished value. The
 * folder test builds up one temporary tree step by step, so its later checks depend on the files
 * written earlier.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

#include "scanning/BatteryHealth.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using nlohmann::json;
using Condition = BatteryHealth::Condition;
using testing::TempDir;

// Adds the flag without which parse() gives no result, so a test lists only the properties it is
// about. An entry in extra with the same key would replace the flag.
json installed(json extra) {
    json properties = {{"BatteryInstalled", true}};
    properties.update(extra);
    return properties;
}

// Only the Boolean true counts as installed; the number 1 does not. Input that is not an object
// gives an empty result instead of an exception.
TEST(BatteryHealth, ParseNeedsAnInstalledBattery) {
    EXPECT_FALSE(BatteryHealth::parse(json::object()));
    EXPECT_FALSE(BatteryHealth::parse(json{{"BatteryInstalled", false}, {"CycleCount", 3}}));
    EXPECT_FALSE(BatteryHealth::parse(json{{"BatteryInstalled", 1}}));
    EXPECT_FALSE(BatteryHealth::parse(json::array()));
    EXPECT_EQ(BatteryHealth::parse(installed(json::object())),
              BatteryHealth{}); // no cycles, nothing known, normal
}

// Capacity is the present maximum divided by the design value, capped at 1. Service is recommended
// below 0.8: 3999 / 5000 = 0.7998 falls under it, while 4000 / 5000 = 0.8 is still normal. A
// capacity that cannot be worked out leaves the condition normal.
TEST(BatteryHealth, CapacityAndCondition) {
    struct Case {
        const char* what;
        json properties;
        // Empty means that parse() must report no capacity, not a capacity of zero.
        std::optional<double> capacity;
        Condition condition;
    };
    // The JSON library turns a braced list of pairs that each begin with a string into an object.
    // A failure status other than 0 recommends service even at full capacity, but only if it is a
    // number: the text "1" is ignored.
    const Case cases[] = {
        {"raw maximum 3999 of 5000",
         {{"DesignCapacity", 5000}, {"AppleRawMaxCapacity", 3999}},
         0.7998,
         Condition::serviceRecommended},
        {"raw maximum 4000 of 5000",
         {{"DesignCapacity", 5000}, {"AppleRawMaxCapacity", 4000}},
         0.8,
         Condition::normal},
        {"above design", {{"DesignCapacity", 5000}, {"AppleRawMaxCapacity", 5200}}, 1.0, Condition::normal},
        {"nominal when raw is missing",
         {{"DesignCapacity", 5000}, {"NominalChargeCapacity", 4500}},
         0.9,
         Condition::normal},
        {"nominal when raw is not a number",
         {{"DesignCapacity", 5000}, {"AppleRawMaxCapacity", "4000"}, {"NominalChargeCapacity", 3000}},
         0.6,
         Condition::serviceRecommended},
        {"design 0", {{"DesignCapacity", 0}, {"AppleRawMaxCapacity", 100}}, std::nullopt, Condition::normal},
        {"no design", {{"AppleRawMaxCapacity", 100}}, std::nullopt, Condition::normal},
        {"maximum 0",
         {{"DesignCapacity", 5000}, {"AppleRawMaxCapacity", 0}},
         std::nullopt,
         Condition::normal},
        {"permanent failure",
         {{"DesignCapacity", 5000}, {"AppleRawMaxCapacity", 5000}, {"PermanentFailureStatus", 1}},
         1.0,
         Condition::serviceRecommended},
        {"failure status 0", {{"PermanentFailureStatus", 0}}, std::nullopt, Condition::normal},
        {"failure status not a number", {{"PermanentFailureStatus", "1"}}, std::nullopt, Condition::normal},
    };
    for (const auto& c : cases) {
        const auto health = BatteryHealth::parse(installed(c.properties));
        ASSERT_TRUE(health) << c.what;
        if (c.capacity) {
            // Stops the test here if the value is absent, because the next line dereferences it.
            ASSERT_TRUE(health->maximumCapacity) << c.what;
            EXPECT_DOUBLE_EQ(*health->maximumCapacity, *c.capacity) << c.what;
        } else {
            EXPECT_FALSE(health->maximumCapacity) << c.what;
        }
        EXPECT_EQ(health->condition, c.condition) << c.what;
    }
}

TEST(BatteryHealth, OtherFields) {
    const auto health = BatteryHealth::parse(installed({{"CycleCount", 412},
                                                        {"DesignCycleCount9C", 1000},
                                                        {"Temperature", 3050},
                                                        {"CurrentCapacity", 87.9},
                                                        {"IsCharging", true}}));
    ASSERT_TRUE(health);
    // Temperature comes in hundredths of a degree, so 3050 becomes 30.5. The charge of 87.9 is cut
    // to 87, not rounded to 88. The third value is empty because no capacities were given.
    EXPECT_EQ(*health, (BatteryHealth{412, 1000, std::nullopt, 30.5, 87, true, Condition::normal}));

    // Booleans are not numbers, numbers are not Booleans.
    const auto odd =
        BatteryHealth::parse(installed({{"CycleCount", true}, {"IsCharging", 1}, {"Temperature", "hot"}}));
    // Each value of the wrong type is treated as if it were absent, so the result equals that of a
    // battery with nothing known.
    EXPECT_EQ(*odd, BatteryHealth{});
}

// A power-supply folder as the kernel shows it.
void supply(const TempDir& dir, const std::string& name,
            std::initializer_list<std::pair<const char*, const char*>> files) {
    // Files from earlier calls stay in place, so a second call for the same supply changes only
    // the files it names. The line break imitates sysfs, whose values end in one.
    for (const auto& [file, content] : files)
        dir.write("sys/class/power_supply/" + name + "/" + file, std::string(content) + "\n");
}

TEST(BatteryHealth, ReadsThePowerSupplyClass) {
    TempDir dir;
    // Stands in for the system's /sys folder, so the outcome does not depend on the machine
    // running the test.
    const auto sys = dir.path() / "sys";
    EXPECT_FALSE(BatteryHealth::read(sys)); // no power-supply folder at all

    supply(dir, "AC", {{"type", "Mains"}, {"online", "1"}});
    supply(dir, "hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}});
    // Mains is not a battery, and the scope "Device" marks one that belongs to a peripheral.
    EXPECT_FALSE(BatteryHealth::read(sys)); // a mouse's battery is not the machine's

    supply(dir, "BAT1",
           {{"type", "Battery"},
            {"present", "1"},
            {"status", "Charging"},
            {"capacity", "64"},
            {"cycle_count", "233"},
            {"charge_full_design", "4000000"},
            {"charge_full", "3000000"},
            {"energy_full_design", "57000000"},
            {"energy_full", "56000000"},
            {"temp", "305"},
            {"health", "Good"}});
    const auto properties = BatteryHealth::properties(sys);
    ASSERT_TRUE(properties);
    // The charge pair wins over the energy pair, which would give about 0.98 instead of 0.75. The
    // kernel's temp is in tenths of a degree, so 305 becomes 3050 here and 30.5 after parsing.
    // Health "Good" turns into failure status 0.
    EXPECT_EQ(*properties, json::parse(R"({"BatteryInstalled": true, "DesignCapacity": 4000000,
        "AppleRawMaxCapacity": 3000000, "CycleCount": 233, "Temperature": 3050, "CurrentCapacity": 64,
        "IsCharging": true, "PermanentFailureStatus": 0})"));
    EXPECT_EQ(BatteryHealth::read(sys),
              (BatteryHealth{233, std::nullopt, 0.75, 30.5, 64, true, Condition::serviceRecommended}));

    // The first battery by name is the one read; energy figures when there is no charge pair.
    supply(dir, "BAT0",
           {{"type", "Battery"},
            {"status", "Discharging"},
            {"energy_full_design", "50000000"},
            {"energy_full", "47500000"},
            {"charge_full", "1"},
            {"health", "Warm"}});
    // BAT0 has charge_full but no design charge, so that lone figure is ignored and energy gives
    // 47.5 / 50 = 0.95. It has no "present" file either and still counts as installed. Its missing
    // cycle count reads as 0.
    EXPECT_EQ(BatteryHealth::read(sys), (BatteryHealth{0, std::nullopt, 0.95, std::nullopt, std::nullopt,
                                                       false, Condition::normal})); // warm is not a failure

    // Rewrites only the health file. The capacity is still 0.95, so the changed condition comes
    // from "Dead" alone.
    supply(dir, "BAT0", {{"health", "Dead"}});
    EXPECT_EQ(BatteryHealth::read(sys)->condition, Condition::serviceRecommended);

    // An empty first bay does not hide the battery in the second.
    supply(dir, "BAT0", {{"present", "0"}});
    ASSERT_TRUE(BatteryHealth::read(sys));
    // 233 is the cycle count of BAT1; BAT0 has none and would give 0.
    EXPECT_EQ(BatteryHealth::read(sys)->cycleCount, 233);
}

// Reads the real system, where a missing battery or an unknown capacity is a valid outcome. Only
// the range of a reported capacity can be checked.
TEST(BatteryHealth, RealMachineDoesNotFail) {
    const auto health = BatteryHealth::read();
    if (health && health->maximumCapacity) {
        EXPECT_GT(*health->maximumCapacity, 0.0);
        EXPECT_LE(*health->maximumCapacity, 1.0);
    }
}

} // namespace
} // namespace sorvane
