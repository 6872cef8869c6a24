/*
 * Turns the lookup service's JSON into breaches and back, and orders the breaches of a report.
 * Reading is strict: a missing key or a wrong type throws, so a caller gets a whole breach or
 * none. The report sorts once, in its constructor, and its password filter relies on that order.
 */
#include "breaches/Breach.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>

#include <nlohmann/json.hpp>

#include "core/Unicode.hpp"

namespace sorvane {
namespace {

// On a const object at() throws for an absent key, where operator[] would be undefined behaviour.
const nlohmann::json& member(const nlohmann::json& json, const char* key) {
    return json.at(key);
}

std::string stringMember(const nlohmann::json& json, const char* key) {
    const auto& value = member(json, key);
    if (!value.is_string()) throw nlohmann::json::type_error::create(302, std::string(key) + " is not a string", &json);
    return value.get<std::string>();
}

} // namespace

bool Breach::exposesPasswords() const {
    return std::ranges::any_of(dataClasses, [](const std::string& dataClass) {
        return unicode::lowercased(dataClass).find("password") != std::string::npos;
    });
}

void from_json(const nlohmann::json& json, Breach& breach) {
    if (!json.is_object()) throw nlohmann::json::type_error::create(302, "a breach is not an object", &json);
    // Everything is read into a local first, so the caller's breach is unchanged when a later
    // member throws.
    Breach read;
    read.name = stringMember(json, "name");
    read.title = stringMember(json, "title");
    read.domain = stringMember(json, "domain");
    read.date = stringMember(json, "date");
    const auto& classes = member(json, "dataClasses");
    if (!classes.is_array()) throw nlohmann::json::type_error::create(302, "dataClasses is not a list", &json);
    for (const auto& dataClass : classes) {
        if (!dataClass.is_string())
            throw nlohmann::json::type_error::create(302, "a data class is not a string", &json);
        read.dataClasses.push_back(dataClass.get<std::string>());
    }
    const auto& count = member(json, "count");
    if (!count.is_number_integer()) throw nlohmann::json::type_error::create(302, "count is not an integer", &json);
    // The parser keeps non-negative integers as unsigned, up to 2^64 - 1. Without this test
    // 9223372036854775808 would turn negative in the conversion below.
    if (count.is_number_unsigned() && count.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        throw nlohmann::json::out_of_range::create(406, "count is too large", &json);
    read.count = count.get<std::int64_t>();
    breach = std::move(read);
}

void to_json(nlohmann::json& json, const Breach& breach) {
    json = nlohmann::json{{"name", breach.name},     {"title", breach.title},
                          {"domain", breach.domain}, {"date", breach.date},
                          {"dataClasses", breach.dataClasses}, {"count", breach.count}};
}

// The body says this->breaches because the plain name is the parameter, which has already been
// moved from.
BreachReport::BreachReport(std::string email, std::vector<Breach> breaches)
    : email(std::move(email)), breaches(std::move(breaches)) {
    // Dates are compared as text, never parsed: the service's format is its own.
    std::ranges::stable_sort(this->breaches, [](const Breach& a, const Breach& b) {
        // Normalizing makes two encodings of the same text equal, so the stable sort leaves them
        // in the order they came.
        return unicode::nfc(a.date) > unicode::nfc(b.date);
    });
}

// Answers copies, in the report's order; empty when no breach exposes passwords.
std::vector<Breach> BreachReport::passwordBreaches() const {
    std::vector<Breach> found;
    std::ranges::copy_if(breaches, std::back_inserter(found), &Breach::exposesPasswords);
    return found;
}

} // namespace sorvane
