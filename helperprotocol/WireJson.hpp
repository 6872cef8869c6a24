#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/RawEnum.hpp"

// Strict decoding shared by the helper's records: both programs must reject the same inputs, and a
// rejected record is rejected whole.
namespace sorvane::wire {

// Its text is the whole description, without a library prefix.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& description);

inline constexpr std::string_view invalidCaseCount = "Invalid number of keys found, expected one.";

const nlohmann::json& requireObject(const nlohmann::json& value, std::string_view what);
const nlohmann::json& requireMember(const nlohmann::json& object, std::string_view key);

std::int64_t int64Member(const nlohmann::json& object, std::string_view key);
std::int32_t int32Member(const nlohmann::json& object, std::string_view key);
std::uint64_t uint64Member(const nlohmann::json& object, std::string_view key);
std::uint8_t uint8Member(const nlohmann::json& object, std::string_view key);
bool boolMember(const nlohmann::json& object, std::string_view key);
std::string stringMember(const nlohmann::json& object, std::string_view key);
// Absent and null both mean no value.
std::optional<std::string> optionalStringMember(const nlohmann::json& object, std::string_view key);

// The one member of `value` named after a case of `Kind`, with its object. Members with other names
// are ignored; none or several case members fail, and so does a case value that is not an object.
template <RawEnum Kind> std::pair<Kind, const nlohmann::json*> singleCase(const nlohmann::json& value) {
    const auto& object = requireObject(value, EnumTraits<Kind>::typeName);
    std::optional<std::pair<Kind, const nlohmann::json*>> found;
    for (const Kind kind : allCases<Kind>()) {
        const auto it = object.find(std::string(toRaw(kind)));
        if (it == object.end()) continue;
        if (found) fail(std::string(invalidCaseCount));
        found.emplace(kind, &*it);
    }
    if (!found) fail(std::string(invalidCaseCount));
    requireObject(*found->second, toRaw(found->first));
    return *found;
}

// The object of one case: {"<name>": payload}.
inline nlohmann::json caseObject(std::string_view name, nlohmann::json payload = nlohmann::json::object()) {
    nlohmann::json object = nlohmann::json::object();
    object[std::string(name)] = std::move(payload);
    return object;
}

} // namespace sorvane::wire
