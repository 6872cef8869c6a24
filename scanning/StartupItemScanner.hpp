#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scanning/CodeSignatureInspecting.hpp"
#include "scanning/PropertyList.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// Reads the launchd property lists of the user's and the system's launch folders. Blocking (file reads and
// signature checks), so models run it off the main thread.
struct StartupItemScanner {
    struct Directory {
        std::string path;
        StartupItem::Scope scope = StartupItem::Scope::userAgent;

        friend bool operator==(const Directory&, const Directory&) = default;
    };

    std::vector<Directory> directories;
    std::shared_ptr<const CodeSignatureInspecting> inspector;

    // Without `directories`: the home folder's "Library/LaunchAgents", then "/Library/LaunchAgents" and
    // "/Library/LaunchDaemons". A Linux machine has none of them, so its list is empty.
    StartupItemScanner(const std::string& home, std::shared_ptr<const CodeSignatureInspecting> inspector,
                       std::optional<std::vector<Directory>> directories = std::nullopt);

    // Every job whose property list is a dictionary: suspicious first, then broken, then ok, each by
    // lower-cased label, equal ones in scan order. Folders and files that cannot be read are left out.
    [[nodiscard]] std::vector<StartupItem> scan() const;

    [[nodiscard]] StartupItem makeItem(const PropertyList::Dictionary& plist, const std::string& plistPath,
                                       StartupItem::Scope scope) const;
};

} // namespace sorvane
