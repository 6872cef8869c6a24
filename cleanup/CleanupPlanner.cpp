/*
 * Each selected finding becomes a removal item carrying its path, the root bounding its removal,
 * its scanned size and its mode. junkItems makes one pass: ownerRunning drops findings first, then
 * modeFor and itemRoot fill in the rest from the rule. A finding with a record yields a second
 * item right behind it, an order CleanupExecutor::run relies on.
 */
#include "cleanup/CleanupPlanner.hpp"

#include <fnmatch.h>
#include <unistd.h>

#include "scanning/JunkScanner.hpp"

namespace sorvane {

namespace {

// Items of the Trash category are in the Trash already; the helper's places are root's; otherwise the
// user's choice or the checkup sends items to the Trash, and only what is regenerable is deleted outright.
CleanupItem::Mode modeFor(const Rule& rule, bool trashFirst, bool alwaysTrash) {
    // The order of these tests matters: the helper wins even over trashFirst, and what is already
    // in the Trash is deleted before either flag could send it there again.
    if (rule.requiresHelper) return CleanupItem::Mode::helper;
    if (rule.category == Category::trash) return CleanupItem::Mode::delete_;
    if (trashFirst || alwaysTrash) return CleanupItem::Mode::trash;
    return rule.safety == SafetyLevel::regenerable ? CleanupItem::Mode::delete_ : CleanupItem::Mode::trash;
}

} // namespace

bool CleanupPlanner::ownerRunning(const CanonicalPath& path, const Rule& rule,
                                  const std::unordered_set<std::string>& running) {
    if (!rule.skipIfAppRunning) return false;
    // A rule that names an owner settles the question alone; the item's name is then not
    // consulted.
    if (rule.owner) return JunkScanner::runningRuleOwner(rule, running).has_value();
    return JunkScanner::runningOwner(path.lastComponent().value_or(""), running).has_value();
}

std::string CleanupPlanner::itemRoot(const CanonicalPath& path, const Rule& rule, std::string_view home,
                                     const UserDirs& folders) {
    std::string expanded = rule.expandedRoot(home, ::getuid(), folders);
    if (!rule.rootIsPattern()) return expanded;
    const auto parent = path.parent();
    const std::string folder = parent ? parent->description() : std::string();
    if (::fnmatch(expanded.c_str(), folder.c_str(), 0) == 0) return folder;
    return expanded;
}

std::vector<CleanupItem> CleanupPlanner::junkItems(const std::vector<JunkSelection::Entry>& entries,
                                                   std::string_view home, const UserDirs& folders,
                                                   bool trashFirst, bool alwaysTrash,
                                                   const std::unordered_set<std::string>& running) {
    std::vector<CleanupItem> items;
    items.reserve(entries.size());
    for (const auto& entry : entries) {
        // Leaving here drops the finding's record as well.
        if (ownerRunning(entry.item.path, entry.rule, running)) continue;
        const std::string path = entry.item.path.description();
        const auto mode = modeFor(entry.rule, trashFirst, alwaysTrash);
        items.push_back({path, itemRoot(entry.item.path, entry.rule, home, folders), entry.item.size, mode});
        if (entry.item.record) {
            const std::string& record = *entry.item.record;
            // Must follow its item: the executor looks for `after` among the skips booked so far.
            // The root is the record's own folder, "/t/info" for "/t/info/f".
            items.push_back(CleanupItem{.path = record,
                                        .root = record.substr(0, record.rfind('/')),
                                        .estimatedSize = ByteCount::zero,
                                        .mode = mode,
                                        .after = path,
                                        .record = true});
        }
    }
    return items;
}

} // namespace sorvane
