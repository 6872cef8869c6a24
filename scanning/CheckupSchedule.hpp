#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// How often an automatic checkup runs. The raw texts are the stored setting.
enum class CheckupSchedule {
    off,
    daily,
    weekly,
    monthly,
};

template <> struct EnumTraits<CheckupSchedule> {
    static constexpr std::array<std::string_view, 4> names{"off", "daily", "weekly", "monthly"};
};

// Fixed durations, not calendar steps: a month is 30 days whatever its length. None for `off`.
std::optional<std::chrono::seconds> interval(CheckupSchedule schedule);

// `last` is the last completed checkup, or the first launch when there was none. A last date in
// the future (the clock was set back) is not due.
bool isDue(CheckupSchedule schedule, std::optional<std::chrono::system_clock::time_point> last,
           std::chrono::system_clock::time_point now);

} // namespace sorvane
