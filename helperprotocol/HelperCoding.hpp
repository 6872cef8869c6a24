#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// The one way either program turns its records into bytes and back.
namespace sorvane::HelperCoding {

// The JSON text of `value`; empty when it cannot be encoded (a text that is not valid UTF-8).
template <class T> std::string encode(const T& value) {
    try {
        return nlohmann::json(value).dump();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

// The decoded value, or why the bytes are not one. Decoding is all or nothing.
template <class T> std::expected<T, std::string> decode(std::string_view bytes) {
    try {
        return nlohmann::json::parse(bytes).get<T>();
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

} // namespace sorvane::HelperCoding
