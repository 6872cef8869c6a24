/*
 * Works out which junk items count as chosen, from the found groups and two sets of switched-off
 * ids. An item counts when its group's rule id is absent from the first set, its own id is absent
 * from the second and nothing holds it in use. The entry list and the byte total come from one
 * shared walk, so for the same arguments they cover the same items.
 */
#include "scanning/JunkSelection.hpp"

namespace sorvane {

namespace {

// Visits the selected items without copying them, so the byte total does not pay for the list.
template <class Visit>
void forEachSelected(const std::vector<JunkGroup>& groups,
                     const std::unordered_set<std::string>& deselectedRules,
                     const std::unordered_set<std::string>& deselectedItems, Visit&& visit) {
    for (const JunkGroup& group : groups) {
        // A switched-off rule drops its whole group here, before any item id is looked up.
        if (!JunkSelection::isGroupSelected(group, deselectedRules)) continue;
        for (const JunkItem& item : group.items) {
            if (JunkSelection::isItemSelected(item, deselectedItems)) visit(group, item);
        }
    }
}

} // namespace

std::unordered_set<std::string> JunkSelection::initiallyDeselected(const std::vector<JunkGroup>& groups) {
    std::unordered_set<std::string> ids;
    for (const JunkGroup& group : groups) {
        // Groups that share a rule id give one entry, and isGroupSelected() then switches them all
        // off.
        if (!group.rule.defaultSelected) ids.insert(group.rule.id);
    }
    return ids;
}

bool JunkSelection::isGroupSelected(const JunkGroup& group,
                                    const std::unordered_set<std::string>& deselectedRules) {
    return !deselectedRules.contains(group.rule.id);
}

bool JunkSelection::isItemSelected(const JunkItem& item,
                                   const std::unordered_set<std::string>& deselectedItems) {
    // The in-use test does not depend on the set, so taking such an item's id out of it changes
    // nothing.
    return !item.inUseBy && !deselectedItems.contains(item.id());
}

std::vector<JunkSelection::Entry>
JunkSelection::selectedItems(const std::vector<JunkGroup>& groups,
                             const std::unordered_set<std::string>& deselectedRules,
                             const std::unordered_set<std::string>& deselectedItems) {
    std::vector<Entry> entries;
    forEachSelected(groups, deselectedRules, deselectedItems,
                    [&](const JunkGroup& group, const JunkItem& item) {
                        entries.push_back({group.rule, item});
                    });
    return entries;
}

ByteCount JunkSelection::selectedBytes(const std::vector<JunkGroup>& groups,
                                       const std::unordered_set<std::string>& deselectedRules,
                                       const std::unordered_set<std::string>& deselectedItems) {
    ByteCount total = ByteCount::zero;
    forEachSelected(groups, deselectedRules, deselectedItems,
                    [&](const JunkGroup&, const JunkItem& item) { total += item.size; });
    return total;
}

// Takes neither set, so the result can lie above or below selectedBytes() for the same groups.
ByteCount JunkSelection::regenerableBytes(const std::vector<JunkGroup>& groups) {
    ByteCount total = ByteCount::zero;
    for (const JunkGroup& group : groups) {
        if (group.rule.safety == SafetyLevel::regenerable) total += group.availableBytes();
    }
    return total;
}

} // namespace sorvane
