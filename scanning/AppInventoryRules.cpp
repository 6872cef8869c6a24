/*
 * Two independent filters over lists the caller already holds; each copies what it keeps and
 * leaves its input unchanged.
 */
#include "scanning/AppInventoryRules.hpp"

namespace sorvane::AppInventoryRules {

std::vector<InstalledApp> unusedApps(const std::vector<InstalledApp>& apps,
                                     std::chrono::system_clock::time_point now) {
    // 365 × 86,400 seconds. The test below is strict, so an application last used exactly that
    // long ago does not count yet.
    const auto cutoff = now - std::chrono::seconds{31'536'000};
    std::vector<InstalledApp> unused;
    for (const auto& app : apps) {
        if (!app.isProtected() && app.lastUsed && *app.lastUsed < cutoff) unused.push_back(app);
    }
    return unused;
}

std::set<std::string> possibleMatchPaths(const std::vector<Leftover>& leftovers) {
    std::set<std::string> paths;
    for (const auto& leftover : leftovers) {
        if (leftover.match == Leftover::Match::possible) paths.insert(leftover.path);
    }
    return paths;
}

} // namespace sorvane::AppInventoryRules
