/*
 * Decides whether a clean-up can be described as going wholly to the Trash, by matching the
 * requested items against the paths the result lists as skipped.
 */
#include "app/model/CleanupReport.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace sorvane {

bool CleanupReport::removedOnlyToTrash(const std::vector<CleanupItem>& items, const CleanupResult& result,
                                       bool nothingRemoved) {
    if (result.removedItems <= 0) return nothingRemoved;
    // The views borrow the path strings in `result`, which outlives this local set.
    std::unordered_set<std::string_view> skipped;
    for (const CleanupResult::Skip& skip : result.skipped) skipped.insert(skip.path);
    bool anyRemoved = false;
    for (const CleanupItem& item : items) {
        if (skipped.contains(item.path)) continue;
        if (item.mode != CleanupItem::Mode::trash) return false;
        anyRemoved = true;
    }
    // Reached with nothing removed when every item was skipped, despite a positive count.
    return anyRemoved || nothingRemoved;
}

} // namespace sorvane
