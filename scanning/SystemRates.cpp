/*
 * Turns the difference between two cumulative samples into a processor load and two byte rates.
 * Ticks are summed over the processors before the one division, so each weighs by the ticks it
 * advanced.
 */
#include "scanning/SystemRates.hpp"

#include <algorithm>
#include <chrono>

namespace sorvane {
namespace {

// Clocks that stand still or step back must not divide by zero or turn a rate negative.
constexpr double kShortestInterval = 0.001;

double rate(std::uint64_t previous, std::uint64_t current, double seconds) {
    if (current < previous)
        return 0;
    return static_cast<double>(current - previous) / seconds;
}

} // namespace

SystemRates::SystemRates(const SystemSample& previous, const SystemSample& current) {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    // Processors are paired by index, and those beyond the shorter list have no partner to
    // subtract.
    const std::size_t common = std::min(previous.cpuTicks.size(), current.cpuTicks.size());
    for (std::size_t i = 0; i < common; ++i) {
        const auto& before = previous.cpuTicks[i];
        const auto& after = current.cpuTicks[i];
        if (after.busy < before.busy || after.idle < before.idle)
            continue;
        const std::uint64_t busyStep = after.busy - before.busy;
        busy += busyStep;
        total += busyStep + (after.idle - before.idle);
    }
    // Busy going 100 to 130 and idle 200 to 270 gives 30 / 100 = 0.3. No ticks passed means 0, not
    // a division by zero.
    cpu = total == 0 ? 0 : static_cast<double>(busy) / static_cast<double>(total);

    const double seconds =
        std::max(std::chrono::duration<double>(current.date - previous.date).count(), kShortestInterval);
    bytesInPerSecond = rate(previous.networkIn, current.networkIn, seconds);
    bytesOutPerSecond = rate(previous.networkOut, current.networkOut, seconds);
}

} // namespace sorvane
