/*
 * Writes and reads the date-time text of the program's files without using the locale or the local
 * time zone. Parsing runs left to right with one shared position `at`, which `digits` and `expect`
 * advance only when they succeed. Field ranges are checked along the way, the calendar date at the
 * end, and then the parts are joined into one instant.
 */
#include "core/IsoDate.hpp"

#include <cstdio>

namespace sorvane {

namespace {

// Reads exactly `count` decimal digits at `at`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size())
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        // A sign or a space is refused here too, so "+1" is no two-digit number.
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

} // namespace

std::string formatIsoDate(TimePoint date) {
    using namespace std::chrono;
    // Floor rounds towards the past on both sides of 1970: half a second before it is
    // 1969-12-31T23:59:59Z. It also keeps the time of day below from being negative.
    const auto whole = floor<seconds>(date);
    const auto day = floor<days>(whole);
    const year_month_day ymd{day};
    const hh_mm_ss time{whole - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02lldZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<long long>(time.seconds().count()));
    return text;
}

std::optional<TimePoint> parseIsoDate(std::string_view text) {
    using namespace std::chrono;
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !expect(text, at, '-'))
        return std::nullopt;
    const auto month = digits(text, at, 2);
    if (!month || !expect(text, at, '-'))
        return std::nullopt;
    const auto day = digits(text, at, 2);
    if (!day || !expect(text, at, 'T'))
        return std::nullopt;
    const auto hour = digits(text, at, 2);
    if (!hour || !expect(text, at, ':'))
        return std::nullopt;
    const auto minute = digits(text, at, 2);
    if (!minute || !expect(text, at, ':'))
        return std::nullopt;
    const auto second = digits(text, at, 2);
    // A leap second written as 60 is refused.
    if (!second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    nanoseconds fraction{0};
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        // Nanoseconds that the first digit is worth. ".25" adds 2 × 100,000,000 and 5 ×
        // 10,000,000, making 250,000,000. After nine digits the scale is 0, so further digits are
        // read but add nothing.
        std::int64_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += nanoseconds((text[at] - '0') * scale);
            scale /= 10;
            ++at;
        }
        // A point with no digit after it is refused.
        if (at == first)
            return std::nullopt;
    }

    minutes offset{0};
    if (expect(text, at, 'Z')) {
        // UTC as written by this program.
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '+' ? 1 : -1;
        ++at;
        const auto offsetHours = digits(text, at, 2);
        if (!offsetHours || !expect(text, at, ':'))
            return std::nullopt;
        const auto offsetMinutes = digits(text, at, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        // The sign covers hours and minutes together: "-05:30" is -330 minutes.
        offset = minutes(sign * (*offsetHours * 60 + *offsetMinutes));
    } else {
        return std::nullopt;
    }
    // Text left over after the zone makes the whole date invalid.
    if (at != text.size())
        return std::nullopt;

    const year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                              std::chrono::day(static_cast<unsigned>(*day))};
    // `digits` lets through month 13 or 30 February; this check knows month lengths and leap
    // years.
    if (!date.ok())
        return std::nullopt;
    // The offset is how far local time is ahead of UTC, so it is subtracted: 10:30 at "+01:00" is
    // 09:30 UTC.
    const auto local = sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second);
    return time_point_cast<system_clock::duration>(local - offset + fraction);
}

} // namespace sorvane
