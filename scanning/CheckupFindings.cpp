/*
 * Tests each measured value against its own condition, so no finding hides another. The order of
 * the raise() calls is the order of the result and matches the enum; a new finding has to be
 * inserted at its place there.
 */
#include "scanning/CheckupFindings.hpp"

namespace sorvane::CheckupFindings {

std::vector<CheckupFinding> evaluate(const CheckupInputs& inputs) {
    std::vector<CheckupFinding> findings;
    if (!inputs.checkupDone)
        return findings;

    const auto raise = [&](bool condition, CheckupFinding finding) {
        if (condition)
            findings.push_back(finding);
    };
    // Without a drive report the optional equals neither status, so no disk finding is raised.
    const bool driveTroubled =
        inputs.diskStatus == DriveStatus::issues || inputs.diskStatus == DriveStatus::critical;
    // The threshold is inclusive: exactly 100,000,000 bytes raises the finding.
    raise(inputs.junkBytes >= junkThreshold, CheckupFinding::junk);
    raise(inputs.wifiUnsafe, CheckupFinding::unsafeWiFi);
    raise(inputs.diskWarningsEnabled && driveTroubled, CheckupFinding::diskHealth);
    raise(inputs.batteryNeedsService, CheckupFinding::battery);
    raise(inputs.lowDiskSpace, CheckupFinding::lowSpace);
    raise(inputs.suspiciousStartupCount > 0, CheckupFinding::suspiciousStartup);
    raise(inputs.brokenStartupCount > 0, CheckupFinding::brokenStartup);
    raise(inputs.unusedAppsCount > 0, CheckupFinding::unusedApps);
    raise(!inputs.hasFullDiskAccess, CheckupFinding::fullDiskAccess);
    raise(inputs.memoryPressure != MemorySnapshot::Pressure::normal, CheckupFinding::memoryPressure);
    return findings;
}

} // namespace sorvane::CheckupFindings
