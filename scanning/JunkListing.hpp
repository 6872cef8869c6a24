#pragma once

#include <vector>

#include "scanning/JunkGroup.hpp"

namespace sorvane {

// What the junk screen shows of a report.
struct JunkListing {
    // In the same order: the unreadable groups and those with at least one item above zero bytes.
    [[nodiscard]] static std::vector<JunkGroup> visibleGroups(const std::vector<JunkGroup>& groups);
    // Whether any group is unreadable; the screen then offers its hint about read access.
    [[nodiscard]] static bool hasUnreadable(const std::vector<JunkGroup>& groups);
};

} // namespace sorvane
