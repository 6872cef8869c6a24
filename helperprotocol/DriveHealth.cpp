/*
 * Converts a DriveHealth to and from a JSON object whose keys equal the field names, so both
 * directions must change together when a field is added or renamed.
 */
#include "helperprotocol/DriveHealth.hpp"

#include <nlohmann/json.hpp>

#include "helperprotocol/WireJson.hpp"

namespace sorvane {

void to_json(nlohmann::json& j, const DriveHealth& health) {
    j = {{"criticalWarning", health.criticalWarning},
         {"temperatureCelsius", health.temperatureCelsius},
         {"availableSpare", health.availableSpare},
         {"availableSpareThreshold", health.availableSpareThreshold},
         {"percentageUsed", health.percentageUsed},
         {"powerCycles", health.powerCycles},
         {"powerOnHours", health.powerOnHours},
         {"unsafeShutdowns", health.unsafeShutdowns},
         {"mediaErrors", health.mediaErrors}};
    // An unknown model leaves the key out instead of writing null.
    if (health.model) j["model"] = *health.model;
}

void from_json(const nlohmann::json& j, DriveHealth& health) {
    const auto& object = wire::requireObject(j, "DriveHealth");
    // The whole record is built before it is assigned, so a reader that throws leaves `health` as
    // it was. The braces also refuse to compile a reader whose integer type could overflow its
    // field.
    health = DriveHealth{
        .criticalWarning = wire::uint8Member(object, "criticalWarning"),
        .temperatureCelsius = wire::int64Member(object, "temperatureCelsius"),
        .availableSpare = wire::int64Member(object, "availableSpare"),
        .availableSpareThreshold = wire::int64Member(object, "availableSpareThreshold"),
        .percentageUsed = wire::int64Member(object, "percentageUsed"),
        .powerCycles = wire::uint64Member(object, "powerCycles"),
        .powerOnHours = wire::uint64Member(object, "powerOnHours"),
        .unsafeShutdowns = wire::uint64Member(object, "unsafeShutdowns"),
        .mediaErrors = wire::uint64Member(object, "mediaErrors"),
        .model = wire::optionalStringMember(object, "model"),
    };
}

} // namespace sorvane
