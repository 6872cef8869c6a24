/*
 * Builds the requirement text by joining the allowed identifiers with "or", in parentheses so that
 * the signature clauses added for a team bind whichever identifier matches.
 */
#include "helperprotocol/HelperConstants.hpp"

namespace sorvane::HelperConstants {

std::string clientRequirement(std::optional<std::string_view> team) {
    std::string clauses;
    for (const auto identifier : allowedClientIdentifiers) {
        if (!clauses.empty()) clauses += " or ";
        clauses += "identifier \"" + std::string(identifier) + "\"";
    }
    if (!team) return "(" + clauses + ")";
    return "(" + clauses + ") and anchor apple generic and certificate leaf[subject.OU] = \"" +
           std::string(*team) + "\"";
}

} // namespace sorvane::HelperConstants
