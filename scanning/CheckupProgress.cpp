/*
 * Condenses the state of the concurrent scans into one progress value and one step text, from the
 * arguments alone.
 */
#include "scanning/CheckupProgress.hpp"

#include <algorithm>

#include "scanning/CheckupWeights.hpp"

namespace sorvane::CheckupProgress {

double fraction(bool startupFinished, double junk, double apps) {
    double sum = junk * CheckupWeights::junk + apps * CheckupWeights::apps;
    if (startupFinished)
        sum += CheckupWeights::startup;
    return std::min(sum, 1.0);
}

std::string stepKey(bool startupFinished, double junk, double apps) {
    if (junk < 1)
        return "checkup.step.junk";
    if (apps < 1)
        return "checkup.step.apps";
    // Memory has no argument of its own; it is named once the other three are done.
    if (startupFinished)
        return "checkup.step.memory";
    return "checkup.step.startup";
}

} // namespace sorvane::CheckupProgress
