/*
 * Turns a request into a JSON object with one member, named after its kind and holding its fields,
 * and back again. Writing takes the name from kind() and the fields from payloadJson; reading
 * switches on the kind and passes the fields to the matching factory. A member name changed in one
 * direction has to change in the other.
 */
#include "helperprotocol/HelperRequest.hpp"

#include <nlohmann/json.hpp>

#include "helperprotocol/WireJson.hpp"

namespace sorvane {

namespace {

nlohmann::json payloadJson(const HelperRequest::Payload& payload) {
    if (const auto* remove = std::get_if<HelperRequest::RemoveItems>(&payload)) {
        return {{"paths", remove->paths}, {"dryRun", remove->dryRun}};
    }
    if (const auto* launchItem = std::get_if<HelperRequest::RemoveLaunchItem>(&payload)) {
        return {{"plistPath", launchItem->plistPath}, {"dryRun", launchItem->dryRun}};
    }
    // Kinds without fields still get an object, so the member named after the case has a value.
    return nlohmann::json::object();
}

// Each element is checked before it is taken, so the error can name the member: ["/a", 3] under
// "paths" fails at the 3, and no shortened list comes back.
std::vector<std::string> stringArrayMember(const nlohmann::json& object, std::string_view key) {
    const auto& value = wire::requireMember(object, key);
    if (!value.is_array()) wire::fail("Expected an array for \"" + std::string(key) + "\".");
    std::vector<std::string> texts;
    texts.reserve(value.size());
    for (const auto& element : value) {
        if (!element.is_string()) wire::fail("Expected a string in \"" + std::string(key) + "\".");
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

} // namespace

void to_json(nlohmann::json& j, const HelperRequest& request) {
    j = wire::caseObject(toRaw(request.kind()), payloadJson(request.payload));
}

void from_json(const nlohmann::json& j, HelperRequest& request) {
    using Kind = HelperRequest::Kind;
    const auto [kind, payload] = wire::singleCase<Kind>(j);
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // kind is added.
    switch (kind) {
    case Kind::ping: request = HelperRequest::ping(); return;
    case Kind::removeItems:
        request = HelperRequest::removeItems(stringArrayMember(*payload, "paths"),
                                             wire::boolMember(*payload, "dryRun"));
        return;
    case Kind::flushDNSCache: request = HelperRequest::flushDNSCache(); return;
    case Kind::reindexSpotlight: request = HelperRequest::reindexSpotlight(); return;
    case Kind::runPeriodicScripts: request = HelperRequest::runPeriodicScripts(); return;
    case Kind::thinLocalSnapshots: request = HelperRequest::thinLocalSnapshots(); return;
    case Kind::purgeMemory: request = HelperRequest::purgeMemory(); return;
    case Kind::removeLaunchItem:
        request = HelperRequest::removeLaunchItem(wire::stringMember(*payload, "plistPath"),
                                                  wire::boolMember(*payload, "dryRun"));
        return;
    case Kind::readDriveHealth: request = HelperRequest::readDriveHealth(); return;
    }
}

} // namespace sorvane
