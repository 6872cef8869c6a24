/*
 * Decides which notifications are due by checking each active condition against the time its kind
 * was last returned, and records the new time.
 */
#include "scanning/MenuAlerts.hpp"

namespace sorvane {

std::vector<MenuAlerts::Kind> MenuAlerts::due(bool lowDisk, MemorySnapshot::Pressure pressure,
                                              std::chrono::system_clock::time_point now) {
    std::vector<Kind> result;
    const auto consider = [&](Kind kind, bool active) {
        if (!active)
            return;
        if (const auto shown = lastShown.find(kind); shown != lastShown.end()) {
            const double since = std::chrono::duration<double>(now - shown->second).count();
            if (cooldown > since)
                return;
        }
        // Written only when the kind is returned; suppressed calls leave the date alone, so they
        // do not prolong the cooldown.
        lastShown[kind] = now;
        result.push_back(kind);
    };
    consider(Kind::lowDisk, lowDisk);
    consider(Kind::memoryPressure, pressure == MemorySnapshot::Pressure::critical);
    return result;
}

} // namespace sorvane
