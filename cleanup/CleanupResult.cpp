/*
 * Turns a clean-up's result and its skips into JSON and back. Reading is strict: a required key
 * that is missing or has the wrong type throws instead of falling back to a default. The list of
 * trashed items takes no part in either direction, so decoding leaves that list in the target
 * object as it was.
 */
#include "cleanup/CleanupResult.hpp"

#include <nlohmann/json.hpp>

#include "core/JsonText.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

namespace {

std::int64_t wholeNumber(const nlohmann::json& j, const char* key) {
    const auto& value = j.at(key);
    const auto number = jsonWholeNumber(value);
    // A value that is no number at all ends as the library's type error 302; a number that fails
    // the whole 64-bit test is reported under its key.
    if (!number) {
        if (!value.is_number()) {
            throw nlohmann::json::type_error::create(
                302, std::string("expected a number, found ") + value.type_name(), &value);
        }
        throwDataCorrupted(value, std::string(key) + " is not a whole 64-bit number");
    }
    return *number;
}

} // namespace

void to_json(nlohmann::json& j, const CleanupResult::Skip& skip) {
    j = nlohmann::json{{"path", skip.path}, {"reason", skip.reason}};
}

void from_json(const nlohmann::json& j, CleanupResult::Skip& skip) {
    j.at("path").get_to(skip.path);
    j.at("reason").get_to(skip.reason);
}

void to_json(nlohmann::json& j, const CleanupResult& result) {
    j = nlohmann::json{{"removedItems", result.removedItems},
                       {"freedBytes", result.freedBytes},
                       {"skipped", result.skipped},
                       {"duration", result.duration}};
    // Zero is written as an absent key, which from_json reads back as zero.
    if (result.trashedBytes != 0) j["trashedBytes"] = result.trashedBytes;
    if (result.trashedItems != 0) j["trashedItems"] = result.trashedItems;
}

void from_json(const nlohmann::json& j, CleanupResult& result) {
    // Fields are filled in turn, so a throw partway leaves `result` partly overwritten.
    result.removedItems = wholeNumber(j, "removedItems");
    result.freedBytes = wholeNumber(j, "freedBytes");
    j.at("skipped").get_to(result.skipped);
    const auto& duration = j.at("duration");
    if (!duration.is_number()) {
        throw nlohmann::json::type_error::create(
            302, std::string("expected a number, found ") + duration.type_name(), &duration);
    }
    result.duration = duration.get<double>();
    result.trashedBytes = j.contains("trashedBytes") ? wholeNumber(j, "trashedBytes") : 0;
    result.trashedItems = j.contains("trashedItems") ? wholeNumber(j, "trashedItems") : 0;
}

} // namespace sorvane
