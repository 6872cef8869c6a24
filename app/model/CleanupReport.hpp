#pragma once

#include <vector>

#include "cleanup/CleanupItem.hpp"
#include "cleanup/CleanupResult.hpp"

namespace sorvane {

// One feature's latest clean-up as its result screen tells it. Each feature keeps its own, so a screen
// never reports what another feature cleaned.
struct CleanupReport {
    // Whether anything left the disk: a dry run and inert mode only count what would have gone.
    enum class Removal { performed, dryRun, inert };

    CleanupResult result;
    // Every removed item went to the Trash, so the user can take it back.
    bool usedTrash = true;
    Removal removal = Removal::performed;

    // Whether every item of `items` that `result` does not list as skipped went to the Trash; items of the
    // Trash category and the helper's are deleted. With nothing removed, `nothingRemoved` is the answer.
    [[nodiscard]] static bool removedOnlyToTrash(const std::vector<CleanupItem>& items,
                                                 const CleanupResult& result, bool nothingRemoved);

    friend bool operator==(const CleanupReport&, const CleanupReport&) = default;
};

} // namespace sorvane
