#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "core/ByteCount.hpp"
#include "rules/Rule.hpp"
#include "scanning/JunkGroup.hpp"
#include "scanning/JunkItem.hpp"

namespace sorvane {

// Which found junk is selected for cleaning. The junk model keeps two sets beside its report: the ids of
// the rules and the ids of the single items the user switched off. These functions read them and keep no
// state. Membership tests compare texts exactly; unlike the scanner's ignore test, no letter case is folded.
struct JunkSelection {
    // One selected item with the rule of its group, which the clean-up planner needs for the in-use rule
    // and the removal mode. A copy of the rule, not a reference, so an entry outlives the report it came
    // from.
    struct Entry {
        Rule rule;
        JunkItem item;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The rules a new report starts switched off: those that are not selected by default.
    [[nodiscard]] static std::unordered_set<std::string>
    initiallyDeselected(const std::vector<JunkGroup>& groups);

    [[nodiscard]] static bool isGroupSelected(const JunkGroup& group,
                                              const std::unordered_set<std::string>& deselectedRules);
    // An item held by a running application is never selected; the group plays no part.
    [[nodiscard]] static bool isItemSelected(const JunkItem& item,
                                             const std::unordered_set<std::string>& deselectedItems);

    // In report order: the groups in order, each group's items in order.
    [[nodiscard]] static std::vector<Entry>
    selectedItems(const std::vector<JunkGroup>& groups,
                  const std::unordered_set<std::string>& deselectedRules,
                  const std::unordered_set<std::string>& deselectedItems);
    [[nodiscard]] static ByteCount selectedBytes(const std::vector<JunkGroup>& groups,
                                                 const std::unordered_set<std::string>& deselectedRules,
                                                 const std::unordered_set<std::string>& deselectedItems);

    // The free bytes of every regenerable group, whatever is selected.
    [[nodiscard]] static ByteCount regenerableBytes(const std::vector<JunkGroup>& groups);
};

} // namespace sorvane
