#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <ranges>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sorvane {

// A size on disk or in memory. A difference of two counts may be negative.
struct ByteCount {
    std::int64_t bytes = 0;

    static const ByteCount zero;

    constexpr ByteCount& operator+=(ByteCount other) {
        bytes += other.bytes;
        return *this;
    }
    constexpr ByteCount& operator-=(ByteCount other) {
        bytes -= other.bytes;
        return *this;
    }
    friend constexpr ByteCount operator+(ByteCount a, ByteCount b) { return ByteCount{a.bytes + b.bytes}; }
    friend constexpr ByteCount operator-(ByteCount a, ByteCount b) { return ByteCount{a.bytes - b.bytes}; }
    friend constexpr auto operator<=>(ByteCount, ByteCount) = default;

    // Decimal gigabytes.
    [[nodiscard]] double gigabytes() const { return static_cast<double>(bytes) / 1'000'000'000.0; }
    // Decimal units, file style: "Zero KB", "1 byte", "999 bytes", "1 KB", "1.5 MB", "1.23 GB".
    [[nodiscard]] std::string formatted() const;
};

inline constexpr ByteCount ByteCount::zero{0};

// Sums from zero in the order of the sequence.
template <std::ranges::input_range R>
requires std::convertible_to<std::ranges::range_value_t<R>, ByteCount> ByteCount totalByteCount(R&& counts) {
    ByteCount total = ByteCount::zero;
    for (const ByteCount count : counts) total += count;
    return total;
}

// The shared text of a byte count; the app's formatting reuses it.
std::string formatByteCount(std::int64_t bytes);

void to_json(nlohmann::json& j, const ByteCount& count);
void from_json(const nlohmann::json& j, ByteCount& count);

} // namespace sorvane

template <> struct std::hash<sorvane::ByteCount> {
    std::size_t operator()(sorvane::ByteCount count) const noexcept {
        return std::hash<std::int64_t>{}(count.bytes);
    }
};
