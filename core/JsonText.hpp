#pragma once

#include <cmath>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sorvane {

// The compact JSON text that the program's files carry: no whitespace, non-ASCII written as UTF-8, and
// each "/" escaped as "\/" (a slash can stand only inside a string, so escaping the text is exact).
// Fails with the encoder's message when a string is not valid UTF-8.
template <class Json> std::expected<std::string, std::string> compactJsonText(const Json& value) {
    std::string text;
    try {
        text = value.dump();
    } catch (const nlohmann::json::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '/')
            escaped.push_back('\\');
        escaped.push_back(c);
    }
    return escaped;
}

// A JSON number with a whole value in the signed 64-bit range: "5" and "5.0" alike, as an edited file may
// write either.
inline std::optional<std::int64_t> jsonWholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 itself is out of range; every double below it is exact when whole.
        if (std::trunc(number) != number || number < -9223372036854775808.0 ||
            number >= 9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

} // namespace sorvane
