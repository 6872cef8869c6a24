#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/CanonicalPath.hpp"
#include "core/PathPlatform.hpp"

namespace sorvane {

// The deny sets for one home folder plus the allowed roots its user sets. Deny matching folds letter case
// and normalisation on every platform: a looser match only refuses more.
struct PathPolicy {
    // Not removable, nor any folder that contains one.
    std::unordered_set<CanonicalPath> deniedPaths;
    // Folders whose direct entries are not removable (nor the folders themselves, nor what contains them).
    std::unordered_set<CanonicalPath> deniedChildrenOf;
    // The only trees inside which removal is permitted (the validator's business); empty from `forHome`.
    std::vector<CanonicalPath> allowedRoots;
    // Nothing inside is removable.
    std::unordered_set<CanonicalPath> deniedSubtrees;
    // The user's own folders but Downloads (English and localised names): what is inside is the user's work,
    // which no rule may take as junk.
    std::vector<CanonicalPath> personalFolders;

    // Fails only when the home text does not parse. On Linux the user's localised folders ("user-dirs.dirs")
    // are denied like the English ones.
    static std::expected<PathPolicy, CanonicalPath::ParseError>
    forHome(std::string_view home, PathPlatform platform = kHostPathPlatform);

    // The entry that denies `path`, or `path` itself for the child and extension rules; none when allowed.
    [[nodiscard]] std::optional<CanonicalPath> deniedMatch(const CanonicalPath& path) const;

    friend bool operator==(const PathPolicy&, const PathPolicy&) = default;
};

} // namespace sorvane
