#pragma once

#include <string>
#include <vector>

#include "scanning/StartupItem.hpp"

namespace sorvane::StartupItems {

// Each keeps the list's order.
std::vector<StartupItem> suspicious(const std::vector<StartupItem>& items);
std::vector<StartupItem> broken(const std::vector<StartupItem>& items);

// The broken items that can go now: the user's own agents always, system-wide jobs only through the
// privileged helper, hence only while it is enabled.
std::vector<StartupItem> removableBroken(const std::vector<StartupItem>& items, bool helperEnabled);

// Whether removing `paths` took away a file or link of a listed item: the path itself or a folder
// holding it.
bool touchedBy(const std::vector<StartupItem>& items, const std::vector<std::string>& paths);

} // namespace sorvane::StartupItems
