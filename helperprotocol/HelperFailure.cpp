/*
 * Turns a failure into a JSON object with one member, named after its case and holding the case's
 * payload, and back again. Writing finds the payload by the variant's active alternative and the
 * name through kind(); reading switches on the case and calls the matching factory. Both
 * directions have to use the same member names, with "_0" standing for the text.
 */
#include "helperprotocol/HelperFailure.hpp"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "helperprotocol/WireJson.hpp"

namespace sorvane {

void to_json(nlohmann::json& j, const HelperFailure& failure) {
    // Stays an empty object for malformedRequest, the one alternative that has no branch below.
    nlohmann::json payload = nlohmann::json::object();
    if (const auto* mismatch = std::get_if<HelperFailure::VersionMismatch>(&failure.payload)) {
        payload = {{"helper", mismatch->helper}, {"client", mismatch->client}};
    } else if (const auto* refused = std::get_if<HelperFailure::NotAllowed>(&failure.payload)) {
        payload = {{"_0", refused->text}};
    } else if (const auto* command = std::get_if<HelperFailure::CommandFailed>(&failure.payload)) {
        payload = {{"_0", command->text}};
    } else if (const auto* unapproved = std::get_if<HelperFailure::NotAuthorized>(&failure.payload)) {
        payload = {{"_0", unapproved->text}, {"reason", std::string(toRaw(unapproved->reason))}};
    }
    j = wire::caseObject(toRaw(failure.kind()), std::move(payload));
}

void from_json(const nlohmann::json& j, HelperFailure& failure) {
    using Kind = HelperFailure::Kind;
    const auto [kind, payload] = wire::singleCase<Kind>(j);
    switch (kind) {
    case Kind::versionMismatch:
        failure = HelperFailure::versionMismatch(wire::int64Member(*payload, "helper"),
                                                 wire::int64Member(*payload, "client"));
        return;
    case Kind::malformedRequest: failure = HelperFailure::malformedRequest(); return;
    case Kind::notAllowed: failure = HelperFailure::notAllowed(wire::stringMember(*payload, "_0")); return;
    case Kind::commandFailed:
        failure = HelperFailure::commandFailed(wire::stringMember(*payload, "_0"));
        return;
    case Kind::notAuthorized:
    {
        // A helper of the first protocol said no reason.
        auto reason = HelperFailure::NotAuthorized::Reason::policy;
        // With no reason found, policy stands. A reason that is there but unknown throws instead
        // of passing for policy: "dismissed" gives Reason::dismissed, while "later" is an error.
        if (const auto raw = wire::optionalStringMember(*payload, "reason")) {
            const auto parsed = fromRaw<HelperFailure::NotAuthorized::Reason>(*raw);
            if (!parsed) throw std::invalid_argument("unknown approval refusal " + *raw);
            reason = *parsed;
        }
        failure = HelperFailure::notAuthorized(wire::stringMember(*payload, "_0"), reason);
        return;
    }
    }
}

} // namespace sorvane
