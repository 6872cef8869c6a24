#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sorvane {

// Cumulative processor ticks and network byte counters at one instant.
struct SystemSample {
    struct Ticks {
        std::uint64_t busy = 0;
        std::uint64_t idle = 0;
        friend bool operator==(const Ticks&, const Ticks&) = default;
    };

    std::vector<Ticks> cpuTicks; // one per processor, in the kernel's order
    std::uint64_t networkIn = 0;
    std::uint64_t networkOut = 0;
    std::chrono::system_clock::time_point date;

    friend bool operator==(const SystemSample&, const SystemSample&) = default;

    // `proc` and `sys` are the procfs and sysfs roots, so tests can use fixture trees.
    static SystemSample capture(std::chrono::system_clock::time_point date,
                                const std::filesystem::path& proc = "/proc",
                                const std::filesystem::path& sys = "/sys");
};

} // namespace sorvane
