#pragma once

#include <cstdint>
#include <string>

namespace sorvane {

// Why a rule folder could not be loaded or a rule list was refused. The application never shows these;
// `description` is for the one log line a broken installation leaves.
struct RuleError {
    enum class Kind {
        unreadable,               // file, message
        unsupportedVersion,       // file, version
        duplicateID,              // rule
        reviewablePreselected,    // rule
        informationalPreselected, // rule
        unsupportedDepth,         // rule
        invalidRoot,              // rule (or the home path when the home itself is refused)
        rootIsDenied,             // rule, denied
        nestedRootNotExcluded,    // outer, inner
    };

    Kind kind = Kind::unreadable;
    std::string file;
    std::string message;
    std::int64_t version = 0;
    std::string rule;
    std::string denied;
    std::string outer;
    std::string inner;

    static RuleError unreadable(std::string file, std::string message);
    static RuleError unsupportedVersion(std::string file, std::int64_t version);
    static RuleError duplicateID(std::string id);
    static RuleError reviewablePreselected(std::string id);
    static RuleError informationalPreselected(std::string id);
    static RuleError unsupportedDepth(std::string id);
    static RuleError invalidRoot(std::string idOrHome);
    static RuleError rootIsDenied(std::string id, std::string denied);
    static RuleError nestedRootNotExcluded(std::string outer, std::string inner);

    // The case name with its payload, e.g. `unsupportedVersion(b.json, 2)`.
    [[nodiscard]] std::string description() const;

    friend bool operator==(const RuleError&, const RuleError&) = default;
};

} // namespace sorvane
