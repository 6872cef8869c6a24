#pragma once

#include <vector>

#include "scanning/JunkGroup.hpp"

namespace sorvane {

// What the junk screen shows of a report.
struct JunkListing {
    // In the same order: the unreadable groups, those with at least one item above zero bytes and the
    // trashes with any item.
    [[nodiscard]] static std::vector<JunkGroup> visibleGroups(const std::vector<JunkGroup>& groups);
    // The sum of the visible groups' available bytes: what the rows add up to, so the screen's headline
    // is that sum, the Trash's row and every other included.
    [[nodiscard]] static ByteCount listedBytes(const std::vector<JunkGroup>& groups);
    // Whether any group is unreadable; the screen then offers its hint about read access.
    [[nodiscard]] static bool hasUnreadable(const std::vector<JunkGroup>& groups);
};

} // namespace sorvane
