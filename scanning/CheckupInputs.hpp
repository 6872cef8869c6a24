#pragma once

#include <cstdint>
#include <optional>

#include "scanning/DriveStatus.hpp"
#include "scanning/MemorySnapshot.hpp"

namespace sorvane {

// The measured values a checkup evaluates into findings.
struct CheckupInputs {
    bool checkupDone = false;
    std::int64_t junkBytes = 0; // of the junk items currently selected
    bool wifiUnsafe = false;    // a known network that is open or weakly protected
    bool diskWarningsEnabled = true;
    std::optional<DriveStatus> diskStatus; // none without a start-up drive report
    bool batteryNeedsService = false;
    bool lowDiskSpace = false;
    std::int64_t suspiciousStartupCount = 0;
    std::int64_t brokenStartupCount = 0;
    std::int64_t unusedAppsCount = 0;
    bool hasFullDiskAccess = true;
    MemorySnapshot::Pressure memoryPressure = MemorySnapshot::Pressure::normal;

    friend bool operator==(const CheckupInputs&, const CheckupInputs&) = default;
};

} // namespace sorvane
