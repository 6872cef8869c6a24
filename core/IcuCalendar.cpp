/*
 * Does calendar arithmetic in one time zone by way of ICU. Each operation builds its own calendar
 * from the stored zone name, sets it to the given instant, and reads the result back as
 * milliseconds since 1970. ICU reports errors through a status that later calls leave alone once
 * it has failed, so one check after several calls is enough. A failure comes back as nothing.
 */
#include "core/IcuCalendar.hpp"

#include <cmath>
#include <memory>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace sorvane {

namespace {

UDate toUDate(TimePoint date) {
    // Floor goes to the earlier millisecond before 1970 too: -0.5 ms becomes -1, where a plain
    // cast would give 0.
    return static_cast<UDate>(std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

TimePoint fromUDate(UDate date) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(date)))));
}

// A fresh calendar per call: ICU calendars are mutable and not safe to share between threads.
std::unique_ptr<icu::GregorianCalendar> makeCalendar(const std::string& zoneId) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone passed as a pointer, so it must not be deleted
    // here.
    auto calendar = std::make_unique<icu::GregorianCalendar>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneId)), status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

} // namespace

IcuCalendar IcuCalendar::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    zone->getID(id);
    std::string zoneId;
    id.toUTF8String(zoneId);
    return IcuCalendar(zoneId);
}

std::optional<IcuCalendar> IcuCalendar::inZone(std::string_view zoneId) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zoneId.data(), static_cast<int32_t>(zoneId.size())))));
    // ICU answers an unknown name with a placeholder zone that behaves like GMT instead of
    // failing, so the result has to be compared with it.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return std::nullopt;
    return IcuCalendar(std::string(zoneId));
}

std::optional<TimePoint> IcuCalendar::moved(TimePoint date, int field, int amount) const {
    const auto calendar = makeCalendar(zoneId_);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const UDate start = toUDate(date);
    calendar->setTime(start, status);
    // ICU pins the day when the target month is shorter: 31 January plus one month is the last day
    // of February.
    calendar->add(static_cast<UCalendarDateFields>(field), amount, status);
    const UDate end = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    // ICU counts whole milliseconds; moving by the difference keeps any finer part of `date`.
    return date + std::chrono::duration_cast<TimePoint::duration>(
                      std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(end - start))));
}

std::optional<TimePoint> IcuCalendar::addingDays(TimePoint date, int days) const {
    // A day here is a calendar day that keeps the local clock time, so across a daylight-saving
    // change it spans 23 or 25 hours in many zones.
    return moved(date, UCAL_DATE, days);
}

std::optional<TimePoint> IcuCalendar::addingMonths(TimePoint date, int months) const {
    return moved(date, UCAL_MONTH, months);
}

std::optional<TimePoint> IcuCalendar::startOfMonth(TimePoint date) const {
    const auto calendar = makeCalendar(zoneId_);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    // The extended year needs no era beside it: 1 BC is 0, 2 BC is -1.
    const int32_t year = calendar->get(UCAL_EXTENDED_YEAR, status);
    const int32_t month = calendar->get(UCAL_MONTH, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Without clearing, the minutes, seconds and milliseconds of `date` would stay: 17 March
    // 14:35:20 must become 1 March 00:00:00, not 00:35:20.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month);
    calendar->set(UCAL_DATE, 1);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(start);
}

std::optional<int> IcuCalendar::monthsBetween(TimePoint from, TimePoint to) const {
    const auto calendar = makeCalendar(zoneId_);
    if (!calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(from), status);
    // Counts completed months: from 15 January to 14 March is 1, to 15 March at the same time 2.
    // It is negative when `to` is far enough before `from`. The call also moves the calendar,
    // which is harmless as the calendar is local.
    const int32_t months = calendar->fieldDifference(toUDate(to), UCAL_MONTH, status);
    if (U_FAILURE(status))
        return std::nullopt;
    return months;
}

} // namespace sorvane
