#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Calendar.hpp"

namespace sorvane {

// The Gregorian calendar of one time zone. Holds only the zone's name, so copies are cheap and
// calls from several threads are safe.
class IcuCalendar final : public Calendar {
public:
    // The user's calendar: the process's time zone (TZ, else /etc/localtime).
    static IcuCalendar current();
    // A named zone such as "Europe/Berlin"; nothing when the name is unknown.
    static std::optional<IcuCalendar> inZone(std::string_view zoneId);

    [[nodiscard]] const std::string& zoneId() const { return zoneId_; }

    [[nodiscard]] std::optional<TimePoint> addingDays(TimePoint date, int days) const override;
    [[nodiscard]] std::optional<TimePoint> addingMonths(TimePoint date, int months) const override;
    [[nodiscard]] std::optional<TimePoint> startOfMonth(TimePoint date) const override;
    [[nodiscard]] std::optional<int> monthsBetween(TimePoint from, TimePoint to) const override;

private:
    explicit IcuCalendar(std::string zoneId) : zoneId_(std::move(zoneId)) {}
    [[nodiscard]] std::optional<TimePoint> moved(TimePoint date, int field, int amount) const;

    std::string zoneId_;
};

} // namespace sorvane
