#pragma once

#include <vector>

#include "scanning/DriveStatus.hpp"
#include "scanning/NVMeHealthLog.hpp"

namespace sorvane::DriveAssessment {

struct Verdict {
    DriveStatus status = DriveStatus::healthy;
    std::vector<DriveIssue> issues; // critical problems first, each list in the order of its tests

    friend bool operator==(const Verdict&, const Verdict&) = default;
};

// Critical: spare below threshold, degraded reliability, read-only media, fully worn. Issues:
// temperature, nearly worn (80-99 % used), media errors. Never `unknown`: that is for a drive
// without a log.
Verdict assess(const NVMeHealthLog& log);

} // namespace sorvane::DriveAssessment
