#pragma once

#include <vector>

#include "core/FileSystemError.hpp"
#include "rules/RuleMatch.hpp"

namespace sorvane {

// What matching one rule found: the matches (possibly none), a root that exists but could not be listed,
// or no root at all.
class RuleMatchOutcome {
public:
    enum class Kind { matches, rootUnreadable, rootMissing };

    static RuleMatchOutcome found(std::vector<RuleMatch> matches) {
        RuleMatchOutcome outcome(Kind::matches);
        outcome.matches_ = std::move(matches);
        return outcome;
    }
    static RuleMatchOutcome rootUnreadable(FileSystemError error) {
        RuleMatchOutcome outcome(Kind::rootUnreadable);
        outcome.error_ = std::move(error);
        return outcome;
    }
    static RuleMatchOutcome rootMissing() { return RuleMatchOutcome(Kind::rootMissing); }

    [[nodiscard]] Kind kind() const { return kind_; }
    // Empty unless the kind is `matches`.
    [[nodiscard]] const std::vector<RuleMatch>& matches() const& { return matches_; }
    // From a temporary outcome the list is moved out, so `for (… : matcher.match(rule).matches())` is safe.
    [[nodiscard]] std::vector<RuleMatch> matches() && { return std::move(matches_); }
    // Set only for `rootUnreadable`.
    [[nodiscard]] const FileSystemError* error() const {
        return kind_ == Kind::rootUnreadable ? &error_ : nullptr;
    }

    // Same kind and equal payloads; the unused payloads stay empty, so they compare equal.
    friend bool operator==(const RuleMatchOutcome&, const RuleMatchOutcome&) = default;

private:
    explicit RuleMatchOutcome(Kind kind) : kind_(kind) {}

    Kind kind_;
    std::vector<RuleMatch> matches_;
    FileSystemError error_;
};

} // namespace sorvane
