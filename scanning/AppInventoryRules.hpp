#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "scanning/InstalledApp.hpp"
#include "scanning/Leftover.hpp"

namespace sorvane::AppInventoryRules {

// Applications last used more than 365 days before `now`, in input order. Without a last-used date an
// application is never unused, and protected applications never are.
std::vector<InstalledApp> unusedApps(const std::vector<InstalledApp>& apps,
                                     std::chrono::system_clock::time_point now);

// The paths of the possible matches: the uninstaller starts them unticked.
std::set<std::string> possibleMatchPaths(const std::vector<Leftover>& leftovers);

} // namespace sorvane::AppInventoryRules
