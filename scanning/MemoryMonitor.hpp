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
    // One application: the process that stands for it and every process whose memory it owns (the
    // standing one included; just the pid when empty).
    struct Process {
        std::int32_t pid = 0;
        std::string name;
        std::optional<std::string> bundleIdentifier;
        std::vector<std::int32_t> members;
    };

    static MemorySnapshot snapshot(const std::filesystem::path& proc = "/proc");
    static MemorySnapshot::Pressure pressure(const std::filesystem::path& proc = "/proc");
    // The applications with a readable footprint (the summed proportional set sizes of their members;
    // members that cannot be read add nothing), largest first; equal footprints keep the given order.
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
    // The "Pss" line of a /proc/PID/smaps_rollup text: resident memory with each shared page split
    // among its users, so the footprints of several processes add up. None without it (a kernel
    // thread, a process that is exiting).
    static std::optional<ByteCount> footprintFromSmapsRollup(std::string_view text);
};

} // namespace sorvane
