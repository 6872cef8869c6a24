#pragma once

#include <array>
#include <chrono>
#include <map>
#include <string_view>
#include <vector>

#include "core/RawEnum.hpp"
#include "scanning/MemorySnapshot.hpp"

namespace sorvane {

// Rate limit of the background notifications: each kind at most once per cooldown. Kept in memory
// only, so a restarted application may post each kind again at once.
struct MenuAlerts {
    enum class Kind { lowDisk, memoryPressure };

    double cooldown = 0; // seconds
    std::map<Kind, std::chrono::system_clock::time_point> lastShown;

    explicit MenuAlerts(double cooldownSeconds) : cooldown(cooldownSeconds) {}

    // The kinds to post now, in the order lowDisk, memoryPressure; each one returned starts its
    // cooldown. A kind whose condition has cleared keeps its date, so the cooldown runs from the
    // last notification, not from the moment the condition cleared. Only critical pressure counts.
    std::vector<Kind> due(bool lowDisk, MemorySnapshot::Pressure pressure,
                          std::chrono::system_clock::time_point now);

    friend bool operator==(const MenuAlerts&, const MenuAlerts&) = default;
};

template <> struct EnumTraits<MenuAlerts::Kind> {
    static constexpr std::array<std::string_view, 2> names{"lowDisk", "memoryPressure"};
};

} // namespace sorvane
