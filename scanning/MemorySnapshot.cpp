#include "scanning/MemorySnapshot.hpp"

#include <algorithm>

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
    if (values.contains("MemAvailable"))
        counters.available = value("MemAvailable");
    return counters;
}

MemorySnapshot MemorySnapshot::fromCounters(const MemoryCounters& counters, Pressure pressure) {
    MemorySnapshot snapshot;
    snapshot.total = counters.physical;
    snapshot.apps = std::max(counters.internal - counters.purgeable, ByteCount::zero);
    snapshot.wired = counters.wired;
    snapshot.compressed = counters.compressed;
    snapshot.cached = counters.external + counters.purgeable;
    snapshot.free = std::max(counters.physical - snapshot.used(), ByteCount::zero);
    snapshot.pressure = pressure;
    return snapshot;
}

MemorySnapshot MemorySnapshot::unreadable(ByteCount physical) {
    MemorySnapshot snapshot;
    snapshot.total = physical;
    snapshot.free = physical;
    return snapshot;
}

} // namespace sorvane
