/*
 * Formats byte counts in decimal units and carries them through JSON as an object with a "bytes"
 * member. Reading is strict: a missing member, a fraction or a number too large throws, and the
 * count keeps its old value.
 */
#include "core/ByteCount.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <nlohmann/json.hpp>

namespace sorvane {

namespace {

// Rounds to `decimals` places and drops trailing zeros, as the platform's file-style formatter shows.
std::string decimalText(double value, int decimals) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, value);
    std::string text(buffer.data());
    // Only text with a decimal point is trimmed, else "500" would become "5". "2.50" gives "2.5"
    // and "3.00" gives "3".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

} // namespace

std::string formatByteCount(std::int64_t bytes) {
    if (bytes == 0) return "Zero KB";
    const bool negative = bytes < 0;
    // Taken as a double because the lowest 64-bit value has no positive counterpart; llabs below
    // sees only values under 1000.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const std::string sign = negative ? "-" : "";
    if (magnitude < 1000.0) {
        return sign + std::to_string(std::llabs(bytes)) + (magnitude == 1.0 ? " byte" : " bytes");
    }
    static constexpr std::array<const char*, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    // Kilobytes are whole, megabytes carry one decimal, larger units two.
    static constexpr std::array<int, 6> decimals{0, 1, 2, 2, 2, 2};
    double value = magnitude / 1000.0;
    std::size_t unit = 0;
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, decimals[unit]);
        // Tests the value as it will be shown: 999600 bytes are 999.6 KB, which would round to
        // "1000 KB", so the loop goes on and the result is "1 MB". The last unit has no such
        // limit.
        if (std::round(value * scale) / scale < 1000.0) break;
        value /= 1000.0;
        ++unit;
    }
    return sign + decimalText(value, decimals[unit]) + " " + units[unit];
}

std::string ByteCount::formatted() const {
    return formatByteCount(bytes);
}

void to_json(nlohmann::json& j, const ByteCount& count) {
    j = nlohmann::json{{"bytes", count.bytes}};
}

void from_json(const nlohmann::json& j, ByteCount& count) {
    const auto& value = j.at("bytes");
    // The parser stores non-negative integers as unsigned, so the range is checked here, before
    // the conversion could turn a number above the signed maximum negative.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw nlohmann::json::out_of_range::create(406, "\"bytes\" does not fit in 64 signed bits",
                                                       &value);
        }
    } else if (!value.is_number_integer()) {
        throw nlohmann::json::type_error::create(302, "\"bytes\" must be an integer", &value);
    }
    count.bytes = value.get<std::int64_t>();
}

} // namespace sorvane
