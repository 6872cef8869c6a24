/*
 * Turns the inputs into one number by adding up penalty points and subtracting the sum from 100.
 * Helpers map junk size, memory pressure and drive status to points, while the remaining terms are
 * computed inline. Nothing is kept between calls.
 */
#include "scanning/HealthScore.hpp"

#include <algorithm>
#include <cmath>

namespace sorvane::HealthScore {
namespace {

std::int64_t junkPenalty(ByteCount junk) {
    // Whole decimal gigabytes, rounded down: 2.9e9 bytes count as 2 and cost 4 points, and 15e9
    // reach the cap.
    const auto gigabytes = static_cast<std::int64_t>(std::floor(static_cast<double>(junk.bytes) / 1e9));
    return std::min<std::int64_t>(2 * gigabytes, 30);
}

std::int64_t pressurePenalty(MemorySnapshot::Pressure pressure) {
    switch (pressure) {
    case MemorySnapshot::Pressure::warning:
        return 5;
    case MemorySnapshot::Pressure::critical:
        return 10;
    case MemorySnapshot::Pressure::normal:
        break;
    }
    return 0;
}

std::int64_t drivePenalty(DriveStatus status) {
    switch (status) {
    case DriveStatus::issues:
        return 8;
    case DriveStatus::critical:
        return 20;
    case DriveStatus::healthy:
    // An unknown status costs nothing, just like a healthy one.
    case DriveStatus::unknown:
        break;
    }
    return 0;
}

} // namespace

std::int64_t score(const HealthInputs& inputs) {
    std::int64_t penalty = junkPenalty(inputs.junk);
    penalty += 10 * inputs.suspiciousStartupItems;
    penalty += std::min<std::int64_t>(3 * inputs.brokenStartupItems, 9);
    penalty += pressurePenalty(inputs.memoryPressure);
    penalty += inputs.missingFullDiskAccess ? 3 : 0;
    penalty += std::min<std::int64_t>(inputs.unusedApps, 5);
    penalty += drivePenalty(inputs.diskStatus);
    penalty += inputs.lowDiskSpace ? 4 : 0;
    penalty += inputs.unsafeWiFi ? 5 : 0;
    // Eleven suspicious items alone cost 110, which the lower bound turns into 0.
    return std::clamp<std::int64_t>(100 - penalty, 0, 100);
}

} // namespace sorvane::HealthScore
