#pragma once

#include "scanning/SystemSample.hpp"

namespace sorvane {

// Processor load and network rates between two samples.
struct SystemRates {
    double cpu = 0; // busy share of all processors, 0…1
    double bytesInPerSecond = 0;
    double bytesOutPerSecond = 0;

    SystemRates() = default;
    SystemRates(double cpuLoad, double inPerSecond, double outPerSecond)
        : cpu(cpuLoad), bytesInPerSecond(inPerSecond), bytesOutPerSecond(outPerSecond) {}
    // A processor or counter that stepped back (a reset, a hot-unplugged interface, a wrapped
    // counter) contributes nothing for that interval rather than a huge value.
    SystemRates(const SystemSample& previous, const SystemSample& current);

    friend bool operator==(const SystemRates&, const SystemRates&) = default;
};

} // namespace sorvane
