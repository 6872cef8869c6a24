/*
 * Converts one removal outcome to and from JSON, leaving "reason" out when there is none.
 */
#include "helperprotocol/ItemResult.hpp"

#include <nlohmann/json.hpp>

#include "helperprotocol/WireJson.hpp"

namespace sorvane {

void to_json(nlohmann::json& j, const ItemResult& result) {
    j = {{"path", result.path}, {"removed", result.removed}, {"freedBytes", result.freedBytes}};
    if (result.reason) j["reason"] = *result.reason;
}

void from_json(const nlohmann::json& j, ItemResult& result) {
    const auto& object = wire::requireObject(j, "ItemResult");
    // All members are read before the assignment, so a throw leaves the caller's result untouched.
    result = ItemResult{
        .path = wire::stringMember(object, "path"),
        .removed = wire::boolMember(object, "removed"),
        .freedBytes = wire::int64Member(object, "freedBytes"),
        .reason = wire::optionalStringMember(object, "reason"),
    };
}

} // namespace sorvane
