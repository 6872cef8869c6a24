#pragma once

#include <cstdint>

#include "core/ByteCount.hpp"
#include "scanning/DriveStatus.hpp"
#include "scanning/MemorySnapshot.hpp"

namespace sorvane {

// The problems that count toward the health score; a dismissed problem is already absent here.
// The battery has no term.
struct HealthInputs {
    ByteCount junk{};
    std::int64_t suspiciousStartupItems = 0;
    std::int64_t brokenStartupItems = 0;
    MemorySnapshot::Pressure memoryPressure = MemorySnapshot::Pressure::normal;
    bool missingFullDiskAccess = false;
    std::int64_t unusedApps = 0;
    DriveStatus diskStatus = DriveStatus::healthy;
    bool lowDiskSpace = false;
    bool unsafeWiFi = false;

    friend bool operator==(const HealthInputs&, const HealthInputs&) = default;
};

} // namespace sorvane
