/*
 * Converts an envelope to and from JSON; "notices" is written only when true and reads as false
 * when absent.
 */
#include "helperprotocol/HelperEnvelope.hpp"

#include <nlohmann/json.hpp>

#include "helperprotocol/WireJson.hpp"

namespace sorvane {

void to_json(nlohmann::json& j, const HelperEnvelope& envelope) {
    j = {{"version", envelope.version}, {"request", envelope.request}};
    if (envelope.notices) j["notices"] = true;
}

void from_json(const nlohmann::json& j, HelperEnvelope& envelope) {
    const auto& object = wire::requireObject(j, "HelperEnvelope");
    // The new envelope is built whole before it is assigned, so a throw leaves the caller's as it
    // was.
    envelope = HelperEnvelope{
        .version = wire::int64Member(object, "version"),
        .request = wire::requireMember(object, "request").get<HelperRequest>(),
        .notices = object.contains("notices") && wire::boolMember(object, "notices"),
    };
}

} // namespace sorvane
