#pragma once

#include <optional>

#include "core/ByteCount.hpp"

namespace sorvane {

// The kernel's own memory figures in the terms the snapshot formulas use. On Linux they come from
// /proc/meminfo: internal = anonymous pages; purgeable has no counterpart and stays 0; wired =
// unevictable + unreclaimable slab + kernel stacks + page tables; compressed = the zswap pool;
// external = page cache + buffers + reclaimable slab.
struct MemoryCounters {
    ByteCount physical{};
    ByteCount internal{};
    ByteCount purgeable{};
    ByteCount wired{};
    ByteCount compressed{};
    ByteCount external{};
    // What the kernel could hand out without swapping; the pressure fallback reads it.
    std::optional<ByteCount> available;

    friend bool operator==(const MemoryCounters&, const MemoryCounters&) = default;

    // None when the text has no usable "MemTotal"; other absent lines count as 0.
    static std::optional<MemoryCounters> fromMeminfo(std::string_view text);
};

// How the machine's physical memory is used at one moment. The page cache is handed back on demand, so it
// counts as available, not as used: used memory is what the kernel could not hand out without swapping
// (total − MemAvailable), made of apps, wired and compressed memory; `cached` is the share of the available
// memory that the page cache holds, and `free` all of the available memory.
struct MemorySnapshot {
    enum class Pressure { normal, warning, critical };

    ByteCount total{};
    ByteCount apps{};
    ByteCount wired{};
    ByteCount compressed{};
    ByteCount cached{};
    ByteCount free{};
    Pressure pressure = Pressure::normal;

    [[nodiscard]] ByteCount used() const { return apps + wired + compressed; }

    friend bool operator==(const MemorySnapshot&, const MemorySnapshot&) = default;

    // Whether the two differ by less than a thousandth of the total in every part, with the same total
    // and pressure. Memory moves by a few pages all the time; the screens show it in whole percent and
    // tens of megabytes, so such a change shows nothing new.
    [[nodiscard]] bool looksLike(const MemorySnapshot& other) const;

    static MemorySnapshot fromCounters(const MemoryCounters& counters, Pressure pressure);
    // When the statistics cannot be read, all memory counts as free and the pressure as normal.
    static MemorySnapshot unreadable(ByteCount physical);
};

} // namespace sorvane
