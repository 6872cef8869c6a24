#pragma once

#include <cstdint>

#include "core/ByteCount.hpp"
#include "scanning/CheckupFinding.hpp"
#include "scanning/DriveStatus.hpp"
#include "scanning/HealthInputs.hpp"
#include "scanning/MemorySnapshot.hpp"

namespace sorvane::CheckupScoring {

// The measured values with every dismissed problem taken out. Junk also drops out once fixed in
// this checkup or while below the finding threshold; a drive counts only while the user keeps
// disk warnings on.
HealthInputs healthInputs(ByteCount junk, const CheckupFindingSet& fixed, const CheckupFindingSet& dismissed,
                          std::int64_t suspiciousItems, std::int64_t brokenItems,
                          MemorySnapshot::Pressure memoryPressure, bool missingFullDiskAccess,
                          std::int64_t unusedApps, DriveStatus diskStatus, bool diskWarningsEnabled,
                          bool lowDiskSpace, bool unsafeWiFi);

} // namespace sorvane::CheckupScoring
