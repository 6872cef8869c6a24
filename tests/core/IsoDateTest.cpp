/*
 * Checks the conversion between time points and ISO date text. Writing gives UTC with whole
 * seconds, while reading also takes fractions and numeric offsets. Text that is malformed or names
 * an impossible date gives no value.
 */
#include <gtest/gtest.h>
#include <string>

#include "core/IsoDate.hpp"

namespace sorvane {
namespace {

using namespace std::chrono;

TEST(IsoDate, WritesWholeSecondsInUtcDroppingAnyFraction) {
    // 999 ms would reach the next minute if rounded, so the expected 59 shows that the fraction is
    // cut.
    const TimePoint date = sys_days(2025y / March / 1) + 9h + 30min + 59s + 999ms;
    EXPECT_EQ(formatIsoDate(date), "2025-03-01T09:30:59Z");
    // Before 1970 the fraction still goes towards the earlier second.
    EXPECT_EQ(formatIsoDate(TimePoint(-500ms)), "1969-12-31T23:59:59Z");
    EXPECT_EQ(parseIsoDate(formatIsoDate(date)), floor<seconds>(date));
}

TEST(IsoDate, ReadsTheWrittenFormAndOtherWritersForms) {
    const TimePoint base = sys_days(2024y / February / 29) + 23h + 59min + 58s;
    // An offset is subtracted to get UTC: 18:29:58-05:30 becomes 23:59:58, and 00:59:58+01:00 on 1
    // March falls back to the leap day.
    const struct {
        const char* text;
        TimePoint expected;
    } cases[] = {
        {"2024-02-29T23:59:58Z", base},
        {"2024-02-29T23:59:58.250Z", base + 250ms},
        {"2024-02-29T23:59:58.000000001Z", base + 1ns},
        {"2024-03-01T00:59:58+01:00", base},
        {"2024-02-29T18:29:58-05:30", base},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseIsoDate(c.text), c.expected) << c.text;
}

TEST(IsoDate, RejectsMalformedAndImpossibleDates) {
    // The format is strict: a space at the end, a lower-case z, a dot without digits or an offset
    // without its colon is enough to be refused.
    for (const char* text :
         {"", "2025-02-29T00:00:00Z", "2025-13-01T00:00:00Z", "2025-00-10T00:00:00Z", "2025-04-31T00:00:00Z",
          "2025-03-01T24:00:00Z", "2025-03-01T12:60:00Z", "2025-03-01T12:00:60Z", "2025-03-01T12:00:00",
          "2025-03-01T12:00:00z", "2025-03-01 12:00:00Z", "2025-3-01T12:00:00Z", "2025-03-01T12:00:00Z ",
          "2025-03-01T12:00:00.Z", "2025-03-01T12:00:00+0100", "+2025-03-01T12:00:00Z",
          "2025-03-01T12:00:00+24:00"}) {
        EXPECT_EQ(parseIsoDate(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace sorvane
