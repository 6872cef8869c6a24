/*
 * Turns one drive health log into a status and its reasons. Findings gather in two lists, and the
 * graver list, when not empty, sets the status and takes the lesser findings behind its own.
 */
#include "scanning/DriveAssessment.hpp"

namespace sorvane::DriveAssessment {
namespace {

constexpr std::int64_t hotCelsius = 75;
constexpr std::int64_t nearlyWornPercent = 80;
constexpr std::int64_t wornPercent = 100;

} // namespace

Verdict assess(const NVMeHealthLog& log) {
    const auto warns = [&](std::uint8_t bit) { return (log.criticalWarning & bit) != 0; };

    std::vector<DriveIssue> critical;
    // Either sign suffices: spare 5 against threshold 10 counts even with the warning bit clear,
    // while spare equal to the threshold does not.
    if (warns(NVMeHealthLog::spareBelowThreshold) || log.availableSpare < log.availableSpareThreshold)
        critical.push_back(DriveIssue::spare);
    if (warns(NVMeHealthLog::reliabilityDegraded)) critical.push_back(DriveIssue::reliability);
    if (warns(NVMeHealthLog::readOnlyMedia)) critical.push_back(DriveIssue::readOnly);
    if (log.percentageUsed >= wornPercent) critical.push_back(DriveIssue::worn);

    std::vector<DriveIssue> issues;
    if (warns(NVMeHealthLog::temperatureOutOfRange) || log.temperatureCelsius >= hotCelsius)
        issues.push_back(DriveIssue::temperature);
    // The upper bound keeps worn from being listed twice: 85 lands here, 100 only in the critical
    // list.
    if (log.percentageUsed >= nearlyWornPercent && log.percentageUsed < wornPercent)
        issues.push_back(DriveIssue::worn);
    if (log.mediaErrors != 0) issues.push_back(DriveIssue::mediaErrors);

    if (!critical.empty()) {
        critical.insert(critical.end(), issues.begin(), issues.end());
        return {DriveStatus::critical, std::move(critical)};
    }
    if (!issues.empty()) return {DriveStatus::issues, std::move(issues)};
    return {DriveStatus::healthy, {}};
}

} // namespace sorvane::DriveAssessment
