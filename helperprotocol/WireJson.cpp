/*
 * Reads typed members out of JSON objects and throws `DecodingError` through `fail` at the first
 * mismatch. Required members are found by `requireMember`, then checked for their JSON type before
 * the value is taken. The four integer readers share one template, which takes the allowed range
 * from the result type.
 */
#include "helperprotocol/WireJson.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace sorvane::wire {

namespace {

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

void typeMismatch(std::string_view key, std::string_view expected, const nlohmann::json& found) {
    fail("Expected to decode " + std::string(expected) + " for key " + quoted(key) + " but found " +
         found.type_name() + " instead.");
}

// Integers only, within the field's range; an integral number written with a fraction part or an
// exponent is accepted while it is exact in a double.
template <class Int>
Int integerMember(const nlohmann::json& object, std::string_view key, std::string_view name) {
    const auto& value = requireMember(object, key);
    constexpr auto lowest = std::numeric_limits<Int>::min();
    constexpr auto highest = std::numeric_limits<Int>::max();
    // Must be tested before `is_number_integer`, which is also true for unsigned values: 2^63 read
    // as int64 would turn negative. A 300 for a UInt8 exceeds 255 here and falls through to the
    // final `fail`.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(highest)) return static_cast<Int>(number);
    } else if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        // The `std::cmp_` functions compare by mathematical value. With plain operators, -1 for a
        // UInt64 would be converted to the largest unsigned value and pass.
        if (std::cmp_greater_equal(number, lowest) && std::cmp_less_equal(number, highest))
            return static_cast<Int>(number);
    } else if (value.is_number_float()) {
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        const auto number = value.get<double>();
        // 3e2 is accepted as 300, while 1.5 fails the `trunc` test. The 2^53 limit also keeps the
        // cast defined: the highest Int64 becomes 2^63 as a double, so the range test alone would
        // let 2^63 through.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= exactLimit &&
            number >= static_cast<double>(lowest) && number <= static_cast<double>(highest)) {
            return static_cast<Int>(number);
        }
    } else {
        typeMismatch(key, name, value);
    }
    fail("Parsed JSON number <" + value.dump() + "> for key " + quoted(key) + " does not fit in " +
         std::string(name) + ".");
}

} // namespace

void fail(const std::string& description) {
    throw DecodingError(description);
}

const nlohmann::json& requireObject(const nlohmann::json& value, std::string_view what) {
    if (!value.is_object()) {
        fail("Expected an object for " + quoted(what) + " but found " + value.type_name() + " instead.");
    }
    return value;
}

const nlohmann::json& requireMember(const nlohmann::json& object, std::string_view key) {
    // On a value that is not an object, `find` gives `end()`, so the failure reads as a missing
    // key. Call `requireObject` first for the clearer message.
    const auto it = object.find(std::string(key));
    if (it == object.end()) fail("No value associated with key " + quoted(key) + ".");
    // The reference points into `object`, which must outlive it.
    return *it;
}

std::int64_t int64Member(const nlohmann::json& object, std::string_view key) {
    return integerMember<std::int64_t>(object, key, "Int64");
}

std::int32_t int32Member(const nlohmann::json& object, std::string_view key) {
    return integerMember<std::int32_t>(object, key, "Int32");
}

std::uint64_t uint64Member(const nlohmann::json& object, std::string_view key) {
    return integerMember<std::uint64_t>(object, key, "UInt64");
}

std::uint8_t uint8Member(const nlohmann::json& object, std::string_view key) {
    return integerMember<std::uint8_t>(object, key, "UInt8");
}

bool boolMember(const nlohmann::json& object, std::string_view key) {
    const auto& value = requireMember(object, key);
    if (!value.is_boolean()) typeMismatch(key, "Bool", value);
    return value.get<bool>();
}

std::string stringMember(const nlohmann::json& object, std::string_view key) {
    const auto& value = requireMember(object, key);
    if (!value.is_string()) typeMismatch(key, "String", value);
    return value.get<std::string>();
}

std::optional<std::string> optionalStringMember(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(std::string(key));
    // Only here does null count as absent; `stringMember` rejects it as a type mismatch.
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) typeMismatch(key, "String", *it);
    return it->get<std::string>();
}

} // namespace sorvane::wire
