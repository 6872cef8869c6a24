#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/CanonicalPath.hpp"
#include "core/PathPlatform.hpp"
#include "rules/Rule.hpp"
#include "rules/RuleBundle.hpp"
#include "rules/RuleError.hpp"

namespace sorvane {

// The rules the application works with, in the order of the files and of the rules within them. A set
// made by `init` passed every check; the empty set is the only other one the application makes.
struct RuleSet {
    std::vector<Rule> rules;

    friend bool operator==(const RuleSet&, const RuleSet&) = default;

    // The rules of the rule bundle's "rules" folder; a missing bundle is `unreadable`.
    static std::expected<std::vector<Rule>, RuleError>
    loadBundled(const std::optional<RuleBundle>& bundle = ruleBundle());

    // Every "*.json" file of the folder, in name order; reads, does not validate. The first bad file
    // fails the whole load.
    static std::expected<std::vector<Rule>, RuleError> load(const std::filesystem::path& folder);

    // Checks the rules for the home folder: unique ids, only regenerable rules preselected, depth 1, roots
    // of an accepted form that offer no denied path, no root directly inside another rule's root that the
    // outer rule would take. Stops at the first failure. `platform` chooses the path conventions and the
    // accepted pattern roots.
    static std::expected<RuleSet, RuleError> init(std::string_view home, std::vector<Rule> rules,
                                                  PathPlatform platform = kHostPathPlatform);

    // What the application holds: the bundled rules validated for `home`, or the empty set when loading
    // or validation fails; the failure goes to `report` as one line, so a broken installation is visible.
    static RuleSet loadForApplication(std::string_view home, const std::function<void(const std::string&)>& report,
                                      const std::optional<RuleBundle>& bundle = ruleBundle());
    // The same for the rule files of `folder`.
    static RuleSet loadForApplication(std::string_view home, const std::filesystem::path& folder,
                                      const std::function<void(const std::string&)>& report);

    // The canonical roots of the rules whose root is not a pattern, in rule order; unparsable roots are
    // left out.
    [[nodiscard]] std::vector<CanonicalPath> fixedRoots(std::string_view home) const;
};

} // namespace sorvane
