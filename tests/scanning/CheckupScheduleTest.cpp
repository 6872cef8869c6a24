/*
 * Pins the text form of a checkup schedule and the rule that decides when a checkup is due. The
 * last checkup is placed relative to a fixed present moment, so the results do not depend on the
 * machine's clock.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "scanning/CheckupSchedule.hpp"

namespace sorvane {
namespace {

using Clock = std::chrono::system_clock;
using std::chrono::seconds;

TEST(CheckupSchedule, RawTextsAndIntervals) {
    EXPECT_EQ(nlohmann::json(allCases<CheckupSchedule>()).dump(), R"(["off","daily","weekly","monthly"])");
    EXPECT_EQ(nlohmann::json::parse(R"("monthly")").get<CheckupSchedule>(), CheckupSchedule::monthly);
    // Matching is exact and case-sensitive: "Weekly" fails although "weekly" is valid, and empty
    // text is rejected rather than read as off.
    for (const char* bad : {"Weekly", "never", "", "hourly"})
        EXPECT_FALSE(fromRaw<CheckupSchedule>(bad)) << bad;

    EXPECT_EQ(interval(CheckupSchedule::off), std::nullopt);
    EXPECT_EQ(interval(CheckupSchedule::daily), seconds{86'400});
    EXPECT_EQ(interval(CheckupSchedule::weekly), seconds{604'800});
    EXPECT_EQ(interval(CheckupSchedule::monthly), seconds{2'592'000});
}

TEST(CheckupSchedule, DueOnceTheIntervalHasPassed) {
    // 1 February 2024, a leap-year February: a month is still 30 days of 86,400 seconds.
    const Clock::time_point now = Clock::time_point{} + seconds{1'706'745'600};
    struct Case {
        CheckupSchedule schedule;
        std::optional<std::int64_t> secondsAgo;
        bool due;
    };
    // Values on both sides of a boundary show that it is inclusive: for daily, 86,400 seconds ago
    // is due and 86,399 is not. Without a last checkup daily is due at once, while off is not due
    // even after 100,000,000 seconds.
    const std::vector<Case> cases{
        {CheckupSchedule::off, std::nullopt, false},   {CheckupSchedule::off, 100'000'000, false},
        {CheckupSchedule::daily, std::nullopt, true},  {CheckupSchedule::daily, 86'400, true},
        {CheckupSchedule::daily, 86'399, false},       {CheckupSchedule::weekly, 604'800, true},
        {CheckupSchedule::weekly, 604'799, false},     {CheckupSchedule::monthly, 2'592'000, true},
        {CheckupSchedule::monthly, 2'591'999, false},  {CheckupSchedule::monthly, 28 * 86'400, false},
        {CheckupSchedule::monthly, 31 * 86'400, true}, {CheckupSchedule::daily, 0, false},
        {CheckupSchedule::daily, -3'600, false}, // last checkup "in the future": the clock was set back
    };
    for (const auto& c : cases) {
        // Left empty when secondsAgo is, which tells isDue that no checkup has run yet.
        std::optional<Clock::time_point> last;
        if (c.secondsAgo)
            last = now - seconds{*c.secondsAgo};
        EXPECT_EQ(isDue(c.schedule, last, now), c.due)
            << toRaw(c.schedule) << ' ' << (c.secondsAgo ? std::to_string(*c.secondsAgo) : "none");
    }
}

} // namespace
} // namespace sorvane
