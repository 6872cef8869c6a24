/*
 * Turns the raw results of a checkup into health inputs by swapping the value of each dismissed
 * finding for its neutral one: zero, false, normal or healthy. The result depends on the arguments
 * alone; nothing is measured or remembered here.
 */
#include "scanning/CheckupScoring.hpp"

#include "scanning/CheckupFindings.hpp"

namespace sorvane::CheckupScoring {

HealthInputs healthInputs(ByteCount junk, const CheckupFindingSet& fixed, const CheckupFindingSet& dismissed,
                          std::int64_t suspiciousItems, std::int64_t brokenItems,
                          MemorySnapshot::Pressure memoryPressure, bool missingFullDiskAccess,
                          std::int64_t unusedApps, DriveStatus diskStatus, bool diskWarningsEnabled,
                          bool lowDiskSpace, bool unsafeWiFi) {
    const auto counts = [&](CheckupFinding finding) { return !dismissed.contains(finding); };
    // The threshold is inclusive: junk of exactly junkThreshold bytes counts, one byte less gives
    // zero. Only junk looks at `fixed`; for the other findings a repair shows here only once the
    // caller passes a new measured value.
    const bool junkCounts = counts(CheckupFinding::junk) && !fixed.contains(CheckupFinding::junk) &&
                            junk.bytes >= CheckupFindings::junkThreshold;

    HealthInputs inputs;
    inputs.junk = junkCounts ? junk : ByteCount::zero;
    inputs.suspiciousStartupItems = counts(CheckupFinding::suspiciousStartup) ? suspiciousItems : 0;
    inputs.brokenStartupItems = counts(CheckupFinding::brokenStartup) ? brokenItems : 0;
    inputs.memoryPressure =
        counts(CheckupFinding::memoryPressure) ? memoryPressure : MemorySnapshot::Pressure::normal;
    inputs.missingFullDiskAccess = counts(CheckupFinding::fullDiskAccess) && missingFullDiskAccess;
    inputs.unusedApps = counts(CheckupFinding::unusedApps) ? unusedApps : 0;
    inputs.diskStatus =
        diskWarningsEnabled && counts(CheckupFinding::diskHealth) ? diskStatus : DriveStatus::healthy;
    inputs.lowDiskSpace = counts(CheckupFinding::lowSpace) && lowDiskSpace;
    inputs.unsafeWiFi = counts(CheckupFinding::unsafeWiFi) && unsafeWiFi;
    return inputs;
}

} // namespace sorvane::CheckupScoring
