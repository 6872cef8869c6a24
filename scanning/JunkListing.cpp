/*
 * Filters groups into the rows to show and totals them through the same filter, so rows and total
 * agree.
 */
#include "scanning/JunkListing.hpp"

#include <algorithm>

namespace sorvane {

std::vector<JunkGroup> JunkListing::visibleGroups(const std::vector<JunkGroup>& groups) {
    std::vector<JunkGroup> visible;
    for (const JunkGroup& group : groups) {
        // Items in use count here too, so a group whose items are all held is listed yet adds zero
        // to the total.
        const bool hasSize = std::ranges::any_of(
            group.items, [](const JunkItem& item) { return item.size > ByteCount::zero; });
        // A trash holding only links of no size still holds items.
        const bool holdsTrash = group.rule.category == Category::trash && !group.items.empty();
        if (group.unreadable || hasSize || holdsTrash) visible.push_back(group);
    }
    return visible;
}

ByteCount JunkListing::listedBytes(const std::vector<JunkGroup>& groups) {
    ByteCount total = ByteCount::zero;
    for (const JunkGroup& group : visibleGroups(groups)) total += group.availableBytes();
    return total;
}

// Needs no filtering first, since visibleGroups keeps every unreadable group.
bool JunkListing::hasUnreadable(const std::vector<JunkGroup>& groups) {
    return std::ranges::any_of(groups, [](const JunkGroup& group) { return group.unreadable; });
}

} // namespace sorvane
