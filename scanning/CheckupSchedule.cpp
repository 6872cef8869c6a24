/*
 * Maps a schedule to a fixed duration and compares it with the time since the last checkup.
 */
#include "scanning/CheckupSchedule.hpp"

namespace sorvane {

std::optional<std::chrono::seconds> interval(CheckupSchedule schedule) {
    using std::chrono::seconds;
    switch (schedule) {
    case CheckupSchedule::daily:
        return seconds{86'400};
    case CheckupSchedule::weekly:
        return seconds{604'800};
    case CheckupSchedule::monthly:
        return seconds{2'592'000};
    case CheckupSchedule::off:
        break;
    }
    return std::nullopt;
}

bool isDue(CheckupSchedule schedule, std::optional<std::chrono::system_clock::time_point> last,
           std::chrono::system_clock::time_point now) {
    const auto every = interval(schedule);
    if (!every)
        return false;
    if (!last)
        return true;
    // Inclusive: weekly is due at exactly 604,800 seconds. A last date in the future makes the
    // difference negative, hence not due.
    return now - *last >= *every;
}

} // namespace sorvane
