#include <gtest/gtest.h>

#include "core/IcuCalendar.hpp"

namespace sorvane {
namespace {

using namespace std::chrono;

TimePoint at(const char* iso) {
    return parseIsoDate(iso).value();
}

// Berlin moves its clocks forward on 2025-03-30 and back on 2025-10-26.
IcuCalendar berlin() {
    return IcuCalendar::inZone("Europe/Berlin").value();
}

TEST(IcuCalendar, DaysKeepTheirClockTimeAcrossDaylightSavingChanges) {
    const auto calendar = berlin();
    // 12:00 summer time back to 12:00 winter time: one hour less than 30 × 24 hours.
    EXPECT_EQ(calendar.addingDays(at("2025-04-10T10:00:00Z"), -30), at("2025-03-11T11:00:00Z"));
    EXPECT_EQ(calendar.addingDays(at("2025-11-10T11:00:00Z"), -30), at("2025-10-11T10:00:00Z"));
    EXPECT_EQ(calendar.addingDays(at("2025-03-11T11:00:00Z"), 30), at("2025-04-10T10:00:00Z"));
    // A finer part than ICU's milliseconds survives.
    const TimePoint fine = at("2025-04-10T10:00:00Z") + 123456789ns;
    EXPECT_EQ(calendar.addingDays(fine, -30), at("2025-03-11T11:00:00Z") + 123456789ns);
}

TEST(IcuCalendar, MonthsStartAtLocalMidnightOfTheFirstDay) {
    const auto calendar = berlin();
    EXPECT_EQ(calendar.startOfMonth(at("2025-04-10T10:00:00Z")), at("2025-03-31T22:00:00Z"));
    // 00:30 on 1 April in Berlin is still March in UTC.
    EXPECT_EQ(calendar.startOfMonth(at("2025-03-31T22:30:00Z")), at("2025-03-31T22:00:00Z"));
    EXPECT_EQ(calendar.startOfMonth(at("2025-03-31T21:59:59Z")), at("2025-02-28T23:00:00Z"));
    EXPECT_EQ(calendar.startOfMonth(at("2025-01-01T00:00:00Z")), at("2024-12-31T23:00:00Z"));
}

TEST(IcuCalendar, MonthArithmetic) {
    const auto calendar = berlin();
    const TimePoint april = at("2025-03-31T22:00:00Z");
    EXPECT_EQ(calendar.addingMonths(april, -1), at("2025-02-28T23:00:00Z"));
    EXPECT_EQ(calendar.addingMonths(april, 1), at("2025-04-30T22:00:00Z"));
    EXPECT_EQ(calendar.addingMonths(april, -6), at("2024-09-30T22:00:00Z"));
    // 31 January plus a month is the last day of February.
    EXPECT_EQ(calendar.addingMonths(at("2025-01-31T11:00:00Z"), 1), at("2025-02-28T11:00:00Z"));

    EXPECT_EQ(calendar.monthsBetween(at("2024-06-30T22:00:00Z"), april), 9);
    EXPECT_EQ(calendar.monthsBetween(april, at("2024-06-30T22:00:00Z")), -9);
    EXPECT_EQ(calendar.monthsBetween(april, april), 0);
}

TEST(IcuCalendar, KnowsOnlyRealZones) {
    EXPECT_FALSE(IcuCalendar::inZone("Nowhere/Atlantis"));
    EXPECT_TRUE(IcuCalendar::inZone("UTC"));
    EXPECT_FALSE(IcuCalendar::current().zoneId().empty());
}

} // namespace
} // namespace sorvane
