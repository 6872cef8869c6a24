#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scanning/CodeSignatureInspecting.hpp"
#include "scanning/KeyFile.hpp"
#include "scanning/PropertyList.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// Reads the jobs of the user's and the system's start-up folders: launchd property lists, XDG autostart
// entries and systemd units. Blocking (file reads and signature checks), so models run it off the main thread.
struct StartupItemScanner {
    // What a folder holds and which of its files start.
    enum class Layout {
        launchd,       // "*.plist" property lists
        autostart,     // "*.desktop" entries; "Hidden=true" deletes one
        systemdEnabled // the units its "*.wants", "*.requires" and "*.upholds" folders link to; a unit
                       // never enabled starts nothing
    };

    struct Directory {
        std::string path;
        StartupItem::Scope scope = StartupItem::Scope::userAgent;
        Layout layout = Layout::launchd;
        // Leaves out the units a package installed (for the system's own units, which are not the
        // administrator's additions).
        bool skipPackaged = false;

        friend bool operator==(const Directory&, const Directory&) = default;
    };

    std::vector<Directory> directories;
    std::shared_ptr<const CodeSignatureInspecting> inspector;
    // Where a bare program name is looked for, in order.
    std::vector<std::string> searchPath;
    // What "%h" in a unit stands for.
    std::string home;

    // Without `directories`: the launchd folders (the home folder's "Library/LaunchAgents", then
    // "/Library/LaunchAgents" and "/Library/LaunchDaemons"), then `linuxDirectories` with the configuration
    // and data folders named by XDG_CONFIG_HOME and XDG_DATA_HOME. The search path is $PATH.
    StartupItemScanner(const std::string& home, std::shared_ptr<const CodeSignatureInspecting> inspector,
                       std::optional<std::vector<Directory>> directories = std::nullopt);

    // The user's autostart folder, the system's, the units the user enabled (in the configuration and the
    // data folder), the units enabled for every user, and the system services an administrator enabled,
    // under `systemRoot` ("" for "/").
    static std::vector<Directory> linuxDirectories(const std::string& configHome, const std::string& dataHome,
                                                   const std::string& systemRoot = "");

    // Every job found: suspicious first, then broken, then ok, each by
    // lower-cased label, equal ones in scan order. Folders and files that cannot be read are left out.
    [[nodiscard]] std::vector<StartupItem> scan() const;

    [[nodiscard]] StartupItem makeItem(const PropertyList::Dictionary& plist, const std::string& plistPath,
                                       StartupItem::Scope scope) const;
    // None for an entry that is not an application or that "Hidden=true" deletes.
    [[nodiscard]] std::optional<StartupItem> makeAutostartItem(const KeyFile& entry, const std::string& path,
                                                               StartupItem::Scope scope) const;
    // `units`: the unit's file followed by its drop-ins, never empty.
    [[nodiscard]] StartupItem makeUnitItem(const std::vector<KeyFile>& units, const std::string& path,
                                           const std::string& name, StartupItem::Scope scope) const;
};

} // namespace sorvane
