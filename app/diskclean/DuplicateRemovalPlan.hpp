#pragma once

#include <set>
#include <string>
#include <vector>

#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"
#include "scanning/DuplicateGroup.hpp"

namespace sorvane {

// The ticked copies of duplicate groups as Trash items, each group checked first: the copies it keeps
// must still be there as the scan saw them (a regular file of the group's size and modification time).
// When none is, the file may have been edited or removed since, and trashing the others could leave no
// copy at all, so the group's ticked copies are skipped instead.
struct DuplicateRemovalPlan {
    static constexpr const char* keptCopyChanged = "kept-copy-changed";

    // In group order, under the keep-one rule.
    std::vector<CleanupItem> items;
    // One per ticked copy of a skipped group, reason `keptCopyChanged`.
    std::vector<CleanupResult::Skip> skipped;

    // Reads the file system: run it off the main thread.
    [[nodiscard]] static DuplicateRemovalPlan make(const std::vector<DuplicateGroup>& groups,
                                                   const std::set<std::string>& selected,
                                                   const std::string& home);
};

} // namespace sorvane
