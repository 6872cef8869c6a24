/*
 * Reads memory figures from the files of a Linux proc folder and turns them into a snapshot, a
 * pressure level and a list of processes by footprint. Pressure comes from the kernel's stall
 * figures when they can be read, otherwise from the share of memory still available. The folder is
 * a parameter throughout, and the text parsers work on plain strings apart from any file.
 */
#include "scanning/MemoryMonitor.hpp"

#include <algorithm>
#include <charconv>
#include <string>
#include <unistd.h>

#include "scanning/KernelText.hpp"

namespace sorvane {
namespace {

using Pressure = MemorySnapshot::Pressure;

// Share of the last ten seconds, in percent, that a stall line reports.
constexpr double kCriticalFullStall = 10.0;
constexpr double kWarningSomeStall = 10.0;
constexpr double kCriticalAvailableShare = 0.05;
constexpr double kWarningAvailableShare = 0.15;

// The "avg10" figure of the stall line that starts with `kind`.
std::optional<double> tenSecondStall(std::string_view text, std::string_view kind) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // The space after the kind is required, so a longer word that merely begins with it does
        // not match.
        if (!line.starts_with(kind) || line.size() == kind.size() || line[kind.size()] != ' ')
            continue;

        constexpr std::string_view key = " avg10=";
        const auto at = line.find(key);
        if (at == std::string_view::npos)
            return std::nullopt;
        line.remove_prefix(at + key.size());
        double value = 0;
        const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), value);
        // A missing, malformed or negative figure gives no value, which is different from a stall
        // of zero.
        if (error != std::errc{} || next == line.data() || value < 0)
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

ByteCount sysconfPhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell; zero then stands for an unknown size.
    if (pages <= 0 || pageSize <= 0)
        return ByteCount::zero;
    return ByteCount{static_cast<std::int64_t>(pages) * pageSize};
}

std::optional<MemoryCounters> readCounters(const std::filesystem::path& proc) {
    const auto text = kernel_text::read(proc / "meminfo");
    if (!text)
        return std::nullopt;
    return MemoryCounters::fromMeminfo(*text);
}

Pressure pressureFor(const std::filesystem::path& proc, const std::optional<MemoryCounters>& counters) {
    if (const auto stalls = kernel_text::read(proc / "pressure" / "memory")) {
        if (const auto pressure = MemoryMonitor::pressureFromStalls(*stalls))
            return *pressure;
    }
    // With neither source readable the level is normal, so missing data raises no alarm.
    if (!counters)
        return Pressure::normal;
    return MemoryMonitor::pressureFromAvailable(counters->available, counters->physical);
}

} // namespace

MemorySnapshot MemoryMonitor::snapshot(const std::filesystem::path& proc) {
    const auto counters = readCounters(proc);
    if (!counters)
        return MemorySnapshot::unreadable(sysconfPhysicalMemory());
    // The counters already read are handed on, so the snapshot and its fallback pressure rest on
    // the same reading.
    return MemorySnapshot::fromCounters(*counters, pressureFor(proc, counters));
}

Pressure MemoryMonitor::pressure(const std::filesystem::path& proc) {
    return pressureFor(proc, readCounters(proc));
}

std::vector<ProcessMemory> MemoryMonitor::topProcesses(const std::vector<Process>& processes,
                                                       const std::filesystem::path& proc) {
    std::vector<ProcessMemory> result;
    for (const Process& process : processes) {
        if (process.pid <= 0)
            continue;
        const std::vector<std::int32_t> single{process.pid};
        std::optional<ByteCount> footprint;
        // A process without listed members stands for itself. Pss divides shared pages among the
        // processes that map them, so members can be added up without counting those pages in full
        // each time.
        for (const std::int32_t member : process.members.empty() ? single : process.members) {
            const auto rollup = kernel_text::read(proc / std::to_string(member) / "smaps_rollup");
            const auto pss = rollup ? footprintFromSmapsRollup(*rollup) : std::nullopt;
            if (pss)
                footprint = footprint.value_or(ByteCount::zero) + *pss;
        }
        // An unreadable member is left out of the sum, and a process is dropped only when none of
        // its members could be read, not shown as zero.
        if (!footprint)
            continue;
        result.push_back({process.pid, process.name, process.bundleIdentifier, *footprint});
    }
    std::ranges::stable_sort(result, std::ranges::greater{}, &ProcessMemory::footprint);
    return result;
}

std::optional<Pressure> MemoryMonitor::pressureFromStalls(std::string_view text) {
    const auto some = tenSecondStall(text, "some");
    // The "some" line is required, while a missing "full" line merely rules out critical.
    if (!some)
        return std::nullopt;
    const auto full = tenSecondStall(text, "full");
    if (full && *full >= kCriticalFullStall)
        return Pressure::critical;
    if (*some >= kWarningSomeStall)
        return Pressure::warning;
    return Pressure::normal;
}

Pressure MemoryMonitor::pressureFromAvailable(std::optional<ByteCount> available, ByteCount total) {
    // Also keeps the division below from a zero total.
    if (!available || total <= ByteCount::zero)
        return Pressure::normal;
    const double share = static_cast<double>(available->bytes) / static_cast<double>(total.bytes);
    if (share < kCriticalAvailableShare)
        return Pressure::critical;
    if (share < kWarningAvailableShare)
        return Pressure::warning;
    return Pressure::normal;
}

std::optional<ByteCount> MemoryMonitor::footprintFromSmapsRollup(std::string_view text) {
    const auto values = kernel_text::kilobyteLines(text);
    const auto pss = values.find("Pss");
    if (pss == values.end())
        return std::nullopt;
    return ByteCount{pss->second};
}

} // namespace sorvane
