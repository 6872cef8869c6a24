/*
 * Turns the kernel's memory text into counters and the counters into a snapshot. fromMeminfo sums
 * related lines into one counter each; fromCounters works out used memory from what is available,
 * then splits it into apps, wired and compressed. looksLike compares two finished snapshots, and
 * unreadable builds one without any counters.
 */
#include "scanning/MemorySnapshot.hpp"

#include <algorithm>
#include <cstdlib>

#include "scanning/KernelText.hpp"

namespace sorvane {

std::optional<MemoryCounters> MemoryCounters::fromMeminfo(std::string_view text) {
    const auto values = kernel_text::kilobyteLines(text);
    const auto value = [&](const char* name) {
        const auto it = values.find(name);
        return ByteCount{it == values.end() ? 0 : it->second};
    };
    const auto total = values.find("MemTotal");
    if (total == values.end() || total->second <= 0)
        return std::nullopt;

    MemoryCounters counters;
    counters.physical = ByteCount{total->second};
    counters.internal = value("AnonPages");
    counters.wired = value("Unevictable") + value("SUnreclaim") + value("KernelStack") + value("PageTables");
    counters.compressed = value("Zswap");
    counters.external = value("Cached") + value("Buffers") + value("SReclaimable");
    // Stays unset when the line is absent, so that fromCounters falls back to its estimate; a 0
    // here would make all memory count as used.
    if (values.contains("MemAvailable"))
        counters.available = value("MemAvailable");
    return counters;
}

MemorySnapshot MemorySnapshot::fromCounters(const MemoryCounters& counters, Pressure pressure) {
    MemorySnapshot snapshot;
    snapshot.total = counters.physical;
    snapshot.wired = counters.wired;
    snapshot.compressed = counters.compressed;
    const ByteCount anonymous = std::max(counters.internal - counters.purgeable, ByteCount::zero);
    // Kernels before 3.14 have no MemAvailable; all that is not anonymous, wired or compressed is then
    // taken as available.
    const ByteCount available =
        counters.available.value_or(counters.physical - anonymous - counters.wired - counters.compressed);
    // Clamped to 0 … physical, since the estimate above can go negative. With 16 GB physical, 10
    // available, 2 wired and 1 compressed, used is 6 and apps becomes 3.
    const ByteCount used = std::max(std::min(counters.physical - available, counters.physical), ByteCount::zero);
    // Shared memory and the rest of what cannot be reclaimed belong to the programs that hold them.
    snapshot.apps = std::max(used - counters.wired - counters.compressed, ByteCount::zero);
    // used() adds up the parts set above, so apps must be assigned first.
    snapshot.free = std::max(counters.physical - snapshot.used(), ByteCount::zero);
    // The cache is a share of the free memory, so it may not exceed it.
    snapshot.cached = std::min(counters.external + counters.purgeable, snapshot.free);
    snapshot.pressure = pressure;
    return snapshot;
}

bool MemorySnapshot::looksLike(const MemorySnapshot& other) const {
    if (total != other.total || pressure != other.pressure) return false;
    // At least 1, because the comparison is strict: with a grain of 0 even equal values would not
    // be near.
    const std::int64_t grain = std::max<std::int64_t>(total.bytes / 1000, 1);
    const auto near = [grain](ByteCount a, ByteCount b) { return std::abs(a.bytes - b.bytes) < grain; };
    return near(apps, other.apps) && near(wired, other.wired) && near(compressed, other.compressed) &&
           near(cached, other.cached) && near(free, other.free);
}

MemorySnapshot MemorySnapshot::unreadable(ByteCount physical) {
    MemorySnapshot snapshot;
    snapshot.total = physical;
    snapshot.free = physical;
    return snapshot;
}

} // namespace sorvane
