/*
 * Turns a reply into a JSON object with one member, named after its kind, and back again. Pong and
 * finished tasks use labelled fields, while results, failures and drive health sit under "_0" in
 * their own JSON form. Reading builds the complete value first and assigns it last, so a throw
 * leaves the caller's response unchanged.
 */
#include "helperprotocol/HelperResponse.hpp"

#include <nlohmann/json.hpp>

#include "helperprotocol/WireJson.hpp"

namespace sorvane {

void to_json(nlohmann::json& j, const HelperResponse& response) {
    nlohmann::json payload = nlohmann::json::object();
    if (const auto* pong = std::get_if<HelperResponse::Pong>(&response.payload)) {
        payload = {{"version", pong->version}};
    } else if (const auto* results = std::get_if<std::vector<ItemResult>>(&response.payload)) {
        // A removal without results still writes "_0", as an empty array, which reads back as an
        // empty list.
        payload = {{"_0", *results}};
    } else if (const auto* task = std::get_if<HelperResponse::TaskFinished>(&response.payload)) {
        payload = {{"exitCode", task->exitCode}, {"output", task->output}};
    } else if (const auto* failure = std::get_if<HelperFailure>(&response.payload)) {
        // The failure brings its own case object, so the nesting is double: {"failure": {"_0":
        // {"notAllowed": {"_0": "text"}}}}.
        payload = {{"_0", *failure}};
    } else if (const auto* health = std::get_if<DriveHealth>(&response.payload)) {
        payload = {{"_0", *health}};
    }
    j = wire::caseObject(toRaw(response.kind()), std::move(payload));
}

void from_json(const nlohmann::json& j, HelperResponse& response) {
    using Kind = HelperResponse::Kind;
    const auto [kind, payload] = wire::singleCase<Kind>(j);
    switch (kind) {
    case Kind::pong: response = HelperResponse::pong(wire::int64Member(*payload, "version")); return;
    case Kind::items: {
        const auto& list = wire::requireMember(*payload, "_0");
        if (!list.is_array()) wire::fail("Expected an array for \"_0\".");
        std::vector<ItemResult> results;
        results.reserve(list.size());
        // The first element that throws ends the whole read; no partial list of results is
        // returned.
        for (const auto& element : list) results.push_back(element.get<ItemResult>());
        response = HelperResponse::items(std::move(results));
        return;
    }
    case Kind::taskFinished:
        response = HelperResponse::taskFinished(wire::int32Member(*payload, "exitCode"),
                                                wire::stringMember(*payload, "output"));
        return;
    case Kind::failure:
        response = HelperResponse::failure(wire::requireMember(*payload, "_0").get<HelperFailure>());
        return;
    case Kind::driveHealth:
        response = HelperResponse::driveHealth(wire::requireMember(*payload, "_0").get<DriveHealth>());
        return;
    }
}

} // namespace sorvane
