#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cleanup/CleanupItem.hpp"
#include "core/ByteCount.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/Leftover.hpp"

namespace sorvane {

// Turns the ticked applications and their leftovers into one list of removal items: everything to the
// Trash except a Flatpak application or a Debian package's, which their package managers uninstall. Pure.
struct UninstallPlanner {
    struct Entry {
        InstalledApp app;
        std::vector<Leftover> leftovers; // in the order found
    };

    struct Plan {
        std::vector<CleanupItem> items; // each application (with its own desktop entry), then its leftovers
        std::vector<InstalledApp> apps; // the applications the items remove
        // For each of `apps`, the path of the item that removes it: its own path, or the folder around its
        // program when the user ticked that folder too.
        std::vector<std::string> appItems;
        std::vector<InstalledApp> skippedRunning;
        ByteCount totalSize{};

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // A path is planned once, at its first place (an application ticked twice, a leftover two applications
    // share). Every item carries the identity its path had when listed, and a folder what it held.
    // A ticked program folder is the application's item, the program going with it; a startup item's links
    // go before its file, and a user unit is stopped before the first of them. The system's and the maker's
    // own applications are left out of every list; a running application is only listed as running, and none
    // of its leftovers is planned.
    static Plan plan(const std::vector<Entry>& entries, const std::unordered_set<std::string>& deselected,
                     const std::function<bool(const InstalledApp&)>& isRunning);

    // The folder part of a path as text: "/Applications/Tool.app" gives "/Applications", "/Tool.app" gives
    // "/", a name without a slash gives "". Trailing slashes do not count.
    static std::string parentText(std::string_view path);
};

} // namespace sorvane
