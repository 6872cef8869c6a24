#pragma once

#include <variant>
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
        return RuleMatchOutcome(std::move(matches));
    }
    static RuleMatchOutcome rootUnreadable(FileSystemError error) {
        return RuleMatchOutcome(std::move(error));
    }
    static RuleMatchOutcome rootMissing() { return RuleMatchOutcome(Missing{}); }

    [[nodiscard]] Kind kind() const { return static_cast<Kind>(value_.index()); }
    // Empty unless the kind is `matches`.
    [[nodiscard]] const std::vector<RuleMatch>& matches() const& {
        static const std::vector<RuleMatch> none;
        const auto* list = std::get_if<std::vector<RuleMatch>>(&value_);
        return list ? *list : none;
    }
    // From a temporary outcome the list is moved out, so `for (… : matcher.match(rule).matches())` is safe.
    [[nodiscard]] std::vector<RuleMatch> matches() && {
        auto* list = std::get_if<std::vector<RuleMatch>>(&value_);
        return list ? std::move(*list) : std::vector<RuleMatch>{};
    }
    // Set only for `rootUnreadable`.
    [[nodiscard]] const FileSystemError* error() const { return std::get_if<FileSystemError>(&value_); }

    friend bool operator==(const RuleMatchOutcome&, const RuleMatchOutcome&) = default;

private:
    struct Missing {
        friend bool operator==(Missing, Missing) = default;
    };
    explicit RuleMatchOutcome(std::variant<std::vector<RuleMatch>, FileSystemError, Missing> value)
        : value_(std::move(value)) {}

    std::variant<std::vector<RuleMatch>, FileSystemError, Missing> value_;
};

} // namespace sorvane
