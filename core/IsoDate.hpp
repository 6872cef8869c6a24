#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// A point in time as the program's files and records hold it.
using TimePoint = std::chrono::system_clock::time_point;

// The internet date-time form of the program's own files: UTC, whole seconds, "Z"
// ("2025-03-01T09:30:00Z"). A fraction of a second is dropped, never rounded up.
std::string formatIsoDate(TimePoint date);

// Reads the written form back. Also takes a fraction of a second and a numeric offset
// ("+01:00"), which other writers produce; anything else, or an impossible date, is nothing.
std::optional<TimePoint> parseIsoDate(std::string_view text);

} // namespace sorvane
