#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace sorvane {

// Specialise with `static constexpr std::array<std::string_view, N> names` in declaration order;
// an enumeration's raw texts are part of the stored and sent formats.
template <class E> struct EnumTraits;

template <class E>
concept RawEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::names;
};

template <RawEnum E> constexpr std::string_view toRaw(E value) {
    return EnumTraits<E>::names[static_cast<std::size_t>(value)];
}

// Exact, case-sensitive match against the raw texts.
template <RawEnum E> constexpr std::optional<E> fromRaw(std::string_view text) {
    const auto& names = EnumTraits<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

template <RawEnum E> constexpr auto allCases() {
    constexpr std::size_t count = EnumTraits<E>::names.size();
    std::array<E, count> cases{};
    for (std::size_t i = 0; i < count; ++i) cases[i] = static_cast<E>(i);
    return cases;
}

// A value that has the right JSON type but no meaning in the format (the decoder's "data corrupted").
[[noreturn]] inline void throwDataCorrupted(const nlohmann::json& at, const std::string& what) {
    throw nlohmann::json::other_error::create(599, "data corrupted: " + what, &at);
}

template <RawEnum E> void to_json(nlohmann::json& j, E value) {
    j = std::string(toRaw(value));
}

template <RawEnum E> void from_json(const nlohmann::json& j, E& value) {
    if (!j.is_string()) {
        throw nlohmann::json::type_error::create(
            302, "expected a string, found " + std::string(j.type_name()), &j);
    }
    const auto decoded = fromRaw<E>(j.get_ref<const std::string&>());
    if (!decoded) throwDataCorrupted(j, "unknown raw value \"" + j.get<std::string>() + "\"");
    value = *decoded;
}

} // namespace sorvane
