/*
 * Builds the removal list in one pass over the entries: the application's item first, then its
 * leftovers, each naming that item as the one it comes after. One set of planned paths serves the
 * whole pass, so a path that several entries share stays with the first to reach it. Protected and
 * running applications drop out before any of their paths enter the set.
 */
#include "cleanup/UninstallPlanner.hpp"

#include <algorithm>
#include <utility>

namespace sorvane {

std::string UninstallPlanner::parentText(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    // The loop leaves at least one character, so "//" arrives here as "/", which is its own
    // parent.
    if (path == "/") return "/";
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

UninstallPlanner::Plan UninstallPlanner::plan(const std::vector<Entry>& entries,
                                              const std::unordered_set<std::string>& deselected,
                                              const std::function<bool(const InstalledApp&)>& isRunning) {
    Plan plan;
    std::unordered_set<std::string> planned;
    // The returned reference points into plan.items, and the next add may reallocate that vector,
    // so each caller finishes with its item before adding another.
    const auto add = [&](const std::string& path, ByteCount size, CleanupItem::Mode mode = CleanupItem::Mode::trash,
                         const std::string& after = {}) -> CleanupItem& {
        plan.items.push_back({path, parentText(path), size, mode, after});
        plan.totalSize += size;
        return plan.items.back();
    };
    const auto ticked = [&](const Leftover& leftover) { return !deselected.contains(leftover.path); };

    for (const auto& entry : entries) {
        if (entry.app.isProtected()) continue;
        // With an empty isRunning no application is taken as running.
        if (isRunning && isRunning(entry.app)) {
            plan.skippedRunning.push_back(entry.app);
            continue;
        }
        // The program's folder, ticked by the user, takes the program with it.
        const auto folder = std::ranges::find_if(entry.leftovers, [&](const Leftover& leftover) {
            // The added slash stops "/opt/tool" from claiming a program in "/opt/toolbox".
            return leftover.kind == Leftover::Kind::programFolder && ticked(leftover) &&
                   entry.app.path.starts_with(leftover.path + "/");
        });
        // Points into entry.leftovers itself, so the leftover loop can recognise this folder by
        // address and skip it.
        const Leftover* ownFolder = folder == entry.leftovers.end() ? nullptr : &*folder;
        const std::string appItem = ownFolder ? ownFolder->path : entry.app.path;
        // The launcher and the data go only after the application: an administrator may refuse a package's
        // removal, the Trash a program's.
        if (planned.insert(appItem).second) {
            // Both lists grow together, so an index means the same application in each. An
            // application whose item is already planned adds nothing here, but its leftovers are
            // still gone through below.
            plan.apps.push_back(entry.app);
            plan.appItems.push_back(appItem);
            using Kind = InstalledApp::Kind;
            const auto mode = entry.app.kind == Kind::flatpak   ? CleanupItem::Mode::flatpak
                              : entry.app.kind == Kind::package ? CleanupItem::Mode::package
                                                                : CleanupItem::Mode::trash;
            if (ownFolder) {
                // The folder is what goes, so its own size, identity and fingerprint are used, and
                // the program's size is not added on top.
                auto& item = add(appItem, ownFolder->size, mode);
                item.identity = ownFolder->identity;
                item.fingerprint = ownFolder->fingerprint;
            } else {
                auto& item = add(appItem, entry.app.size, mode);
                item.identity = entry.app.identity;
                item.fingerprint = entry.app.folderFingerprint;
            }
            if (mode == CleanupItem::Mode::package && entry.app.package)
                plan.items.back().package = entry.app.package->name;
            // The user's own launcher goes with the program; Flatpak removes the entries it exported.
            const bool ownsEntry = entry.app.kind == Kind::appImage || entry.app.kind == Kind::homeProgram;
            // Entering the launcher in the planned set keeps a leftover with the same path from
            // being listed again.
            if (ownsEntry && !entry.app.desktopEntry.empty() && planned.insert(entry.app.desktopEntry).second) {
                auto& launcher = add(entry.app.desktopEntry, ByteCount::zero, CleanupItem::Mode::trash, appItem);
                launcher.identity = entry.app.entryIdentity;
                launcher.counted = false;
            }
        }
        for (const auto& leftover : entry.leftovers) {
            if (!ticked(leftover) || &leftover == ownFolder) continue;
            // The unit goes to the first item really added. With two links of which the first is
            // already planned, the second carries it and the file gets an empty text; without
            // links the file carries it.
            std::string stop = leftover.unit;
            for (std::size_t i = 0; i < leftover.links.size(); ++i) {
                const std::string& link = leftover.links[i];
                if (!planned.insert(link).second) continue;
                auto& item = add(link, ByteCount::zero, CleanupItem::Mode::trash, appItem);
                item.stopUnit = std::exchange(stop, {});
                item.counted = false;
                // The identities may be fewer than the links; a link beyond them keeps the default
                // identity.
                if (i < leftover.linkIdentities.size()) item.identity = leftover.linkIdentities[i];
            }
            if (!planned.insert(leftover.path).second) continue;
            auto& item = add(leftover.path, leftover.size, CleanupItem::Mode::trash, appItem);
            item.identity = leftover.identity;
            item.fingerprint = leftover.fingerprint;
            item.stopUnit = std::move(stop);
        }
    }
    return plan;
}

} // namespace sorvane
