#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"
#include "scanning/MemorySnapshot.hpp"
#include "scanning/ProcessMemory.hpp"

namespace sorvane {

// Reads memory use afresh on every call; never fails. `proc` is the procfs root, so tests can
// point it at a fixture tree.
struct MemoryMonitor {
    struct Process {
        std::int32_t pid = 0;
        std::string name;
        std::optional<std::string> bundleIdentifier;
    };

    static MemorySnapshot snapshot(const std::filesystem::path& proc = "/proc");
    static MemorySnapshot::Pressure pressure(const std::filesystem::path& proc = "/proc");
    // The readable processes, largest footprint first; equal footprints keep the given order.
    static std::vector<ProcessMemory> topProcesses(const std::vector<Process>& processes,
                                                   const std::filesystem::path& proc = "/proc");

    // Pressure stall information ("some"/"full" lines with avg10): critical when every runnable
    // task stalled on memory at least 10 % of the last ten seconds, warning when some task did.
    // None when the text carries no "some" line.
    static std::optional<MemorySnapshot::Pressure> pressureFromStalls(std::string_view text);
    // For kernels without stall information: critical below 5 % of memory available, warning
    // below 15 %; normal when either figure is unknown.
    static MemorySnapshot::Pressure pressureFromAvailable(std::optional<ByteCount> available,
                                                          ByteCount total);
    // Anonymous + shared-memory + swapped pages of a /proc/PID/status text; none without
    // "RssAnon" (a kernel thread or a process that is exiting).
    static std::optional<ByteCount> footprintFromStatus(std::string_view text);
};

} // namespace sorvane
