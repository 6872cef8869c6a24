#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cleanup/CleanupItem.hpp"
#include "core/CanonicalPath.hpp"
#include "core/UserDirs.hpp"
#include "rules/Rule.hpp"
#include "scanning/JunkSelection.hpp"

namespace sorvane {

// Turns the selected findings of a junk or privacy scan into removal items: how each goes, and the folder
// it may be removed under. Pure; touches no file.
struct CleanupPlanner {
    // `entries` as the selection lists them; `alwaysTrash` when the checkup runs the clean-up; `running`
    // holds the running applications' identifiers, already lower-cased. Items whose owning application runs
    // are left out when their rule asks for that; the rest keep their order. `folders` are the user's own
    // folders, read as the scan reads them.
    static std::vector<CleanupItem> junkItems(const std::vector<JunkSelection::Entry>& entries,
                                              std::string_view home, const UserDirs& folders, bool trashFirst,
                                              bool alwaysTrash,
                                              const std::unordered_set<std::string>& running);

    // Whether the item must stay because the application owning it runs: the rule's owner when it names
    // one, else an application whose identifier the item's name is or continues.
    static bool ownerRunning(const CanonicalPath& path, const Rule& rule,
                             const std::unordered_set<std::string>& running);

    // The rule's root for this user, or for a pattern root the item's own folder when the pattern matches
    // it. The pattern is matched without flags, so "*" also spans "/": an item several folders below the
    // pattern still gets its own folder.
    static std::string itemRoot(const CanonicalPath& path, const Rule& rule, std::string_view home,
                                const UserDirs& folders);
};

} // namespace sorvane
