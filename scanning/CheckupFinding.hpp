#pragma once

#include <array>
#include <set>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// What a checkup can report. The raw texts are stored (the user's dismissed findings), so they
// are a format; the order is the display order.
enum class CheckupFinding {
    junk,
    unsafeWiFi,
    diskHealth,
    battery,
    lowSpace,
    suspiciousStartup,
    brokenStartup,
    unusedApps,
    fullDiskAccess,
    memoryPressure,
};

template <> struct EnumTraits<CheckupFinding> {
    static constexpr std::array<std::string_view, 10> names{
        "junk",          "unsafeWiFi", "diskHealth",     "battery",        "lowSpace", "suspiciousStartup",
        "brokenStartup", "unusedApps", "fullDiskAccess", "memoryPressure",
    };
};

using CheckupFindingSet = std::set<CheckupFinding>;

} // namespace sorvane
