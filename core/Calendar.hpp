#pragma once

#include <cstdint>
#include <optional>

#include "core/IsoDate.hpp"

namespace sorvane {

// Calendar arithmetic in one time zone: days keep their clock time across daylight-saving changes,
// months start at the start of their first day. Each answer is nothing when it cannot be computed.
class Calendar {
public:
    virtual ~Calendar() = default;

    // `date` moved by whole days (negative: back), at the same clock time where that time exists.
    [[nodiscard]] virtual std::optional<TimePoint> addingDays(TimePoint date, int days) const = 0;
    // `date` moved by whole months; a day past the end of the shorter month becomes its last day.
    [[nodiscard]] virtual std::optional<TimePoint> addingMonths(TimePoint date, int months) const = 0;
    // The first day of the month that holds `date`, at the start of that day.
    [[nodiscard]] virtual std::optional<TimePoint> startOfMonth(TimePoint date) const = 0;
    // Whole months from `from` to `to`, negative when `to` is earlier.
    [[nodiscard]] virtual std::optional<int> monthsBetween(TimePoint from, TimePoint to) const = 0;
};

} // namespace sorvane
