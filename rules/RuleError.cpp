/*
 * Builds the error values for rejected rule files and rules and renders them as one line of text.
 * Each factory sets the kind and just the fields which that kind uses, and `description` reads the
 * same fields back, so a new kind needs a change in both places.
 */
#include "rules/RuleError.hpp"

#include <utility>

namespace sorvane {

RuleError RuleError::unreadable(std::string file, std::string message) {
    RuleError error;
    error.kind = Kind::unreadable;
    error.file = std::move(file);
    error.message = std::move(message);
    return error;
}

// The number found travels in `version`: file "base.json" with version 2 is described as
// "unsupportedVersion(base.json, 2)".
RuleError RuleError::unsupportedVersion(std::string file, std::int64_t version) {
    RuleError error;
    error.kind = Kind::unsupportedVersion;
    error.file = std::move(file);
    error.version = version;
    return error;
}

namespace {
// Shared by the kinds that concern a single rule; the other fields keep their defaults.
RuleError withRule(RuleError::Kind kind, std::string id) {
    RuleError error;
    error.kind = kind;
    error.rule = std::move(id);
    return error;
}
} // namespace

RuleError RuleError::duplicateID(std::string id) {
    return withRule(Kind::duplicateID, std::move(id));
}
RuleError RuleError::reviewablePreselected(std::string id) {
    return withRule(Kind::reviewablePreselected, std::move(id));
}
RuleError RuleError::informationalPreselected(std::string id) {
    return withRule(Kind::informationalPreselected, std::move(id));
}
RuleError RuleError::unsupportedDepth(std::string id) {
    return withRule(Kind::unsupportedDepth, std::move(id));
}
// The text may be a home folder instead of a rule id, but it is stored in `rule` either way.
RuleError RuleError::invalidRoot(std::string idOrHome) {
    return withRule(Kind::invalidRoot, std::move(idOrHome));
}

// Carries the denied entry beside the rule, so the description shows both.
RuleError RuleError::rootIsDenied(std::string id, std::string denied) {
    RuleError error = withRule(Kind::rootIsDenied, std::move(id));
    error.denied = std::move(denied);
    return error;
}

// Two roots are involved, so `rule` stays unset. Argument order matters: the enclosing one comes
// first, in the fields and in the description.
RuleError RuleError::nestedRootNotExcluded(std::string outer, std::string inner) {
    RuleError error;
    error.kind = Kind::nestedRootNotExcluded;
    error.outer = std::move(outer);
    error.inner = std::move(inner);
    return error;
}

std::string RuleError::description() const {
    // There is no default label, so a compiler can point out an enumerator that has no case.
    switch (kind) {
    case Kind::unreadable: return "unreadable(" + file + ", " + message + ")";
    case Kind::unsupportedVersion: return "unsupportedVersion(" + file + ", " + std::to_string(version) + ")";
    case Kind::duplicateID: return "duplicateID(" + rule + ")";
    case Kind::reviewablePreselected: return "reviewablePreselected(" + rule + ")";
    case Kind::informationalPreselected: return "informationalPreselected(" + rule + ")";
    case Kind::unsupportedDepth: return "unsupportedDepth(" + rule + ")";
    case Kind::invalidRoot: return "invalidRoot(" + rule + ")";
    case Kind::rootIsDenied: return "rootIsDenied(" + rule + ", " + denied + ")";
    case Kind::nestedRootNotExcluded: return "nestedRootNotExcluded(" + outer + ", " + inner + ")";
    }
    // Reached only when `kind` holds a value that matches none of the cases.
    return "unknown";
}

} // namespace sorvane
