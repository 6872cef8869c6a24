#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "scanning/SystemSample.hpp"

namespace sorvane {

// The two kernel reads behind a system sample; neither fails.
struct SystemMonitor {
    struct NetworkCounters {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        friend bool operator==(const NetworkCounters&, const NetworkCounters&) = default;
    };

    // Per-processor ticks from <proc>/stat; empty when it cannot be read.
    static std::vector<SystemSample::Ticks> cpuTicks(const std::filesystem::path& proc = "/proc");
    // Byte totals of the physical interfaces (those backed by a device: Ethernet, Wi-Fi, USB
    // adapters; not loopback, bridges, tunnels or virtual pairs) from <sys>/class/net; zeros when
    // the interface list cannot be read.
    static NetworkCounters networkCounters(const std::filesystem::path& sys = "/sys");

    // The "cpuN" lines of a /proc/stat text. Busy is user + nice + system + irq + softirq; idle is
    // idle + iowait. Steal and guest time count as neither (guest time is already inside user).
    static std::vector<SystemSample::Ticks> parseCpuTicks(std::string_view text);
};

} // namespace sorvane
