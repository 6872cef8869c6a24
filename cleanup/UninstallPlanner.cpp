#include "cleanup/UninstallPlanner.hpp"

namespace sorvane {

std::string UninstallPlanner::parentText(std::string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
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
    const auto add = [&](const std::string& path, ByteCount size,
                         CleanupItem::Mode mode = CleanupItem::Mode::trash, const std::string& after = {}) {
        plan.items.push_back({path, parentText(path), size, mode, after});
        plan.totalSize += size;
    };

    for (const auto& entry : entries) {
        if (entry.app.isProtected()) continue;
        if (isRunning && isRunning(entry.app)) {
            plan.skippedRunning.push_back(entry.app);
            continue;
        }
        // The launcher and the data go only after the application: an administrator may refuse a package's
        // removal, the Trash a program's.
        if (planned.insert(entry.app.path).second) {
            plan.apps.push_back(entry.app);
            using Kind = InstalledApp::Kind;
            const auto mode = entry.app.kind == Kind::flatpak   ? CleanupItem::Mode::flatpak
                              : entry.app.kind == Kind::package ? CleanupItem::Mode::package
                                                                : CleanupItem::Mode::trash;
            add(entry.app.path, entry.app.size, mode);
            if (mode == CleanupItem::Mode::package && entry.app.package)
                plan.items.back().package = entry.app.package->name;
            // The user's own launcher goes with the program; Flatpak removes the entries it exported.
            const bool ownsEntry = entry.app.kind == Kind::appImage || entry.app.kind == Kind::homeProgram;
            if (ownsEntry && !entry.app.desktopEntry.empty() && planned.insert(entry.app.desktopEntry).second)
                add(entry.app.desktopEntry, ByteCount::zero, CleanupItem::Mode::trash, entry.app.path);
        }
        for (const auto& leftover : entry.leftovers) {
            if (deselected.contains(leftover.path)) continue;
            if (planned.insert(leftover.path).second)
                add(leftover.path, leftover.size, CleanupItem::Mode::trash, entry.app.path);
        }
    }
    return plan;
}

} // namespace sorvane
