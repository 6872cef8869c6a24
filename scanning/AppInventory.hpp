#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "core/XdgHomes.hpp"
#include "scanning/DesktopApplications.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/Leftover.hpp"

namespace sorvane {

// The installed applications (application bundles in a few folders and the desktop's entries) and the
// leftovers of one of them under the home folder. Plain reads of the disk; nothing is cached between calls.
struct AppInventory {
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

    std::vector<std::string> applicationDirectories; // direct children are listed, folders in this order
    std::string home;                                // without a trailing slash
    std::optional<DesktopApplications> desktopEntries;
    // Where leftovers are looked for.
    XdgHomes xdg;
    // The system root whose package database tells which Debian package installed a system application's
    // desktop entry; none reads no package database.
    std::optional<std::filesystem::path> packageRoot;

    // Without a list: "/Applications", then the home folder's "Applications", the desktop entries and XDG
    // folders of this process's environment and the machine's package database. With a list, desktop
    // entries only when given, the XDG folders' defaults under `home`, and no package database.
    explicit AppInventory(std::string home, std::optional<std::vector<std::string>> applicationDirectories = {},
                          std::optional<DesktopApplications> desktopEntries = {});

    // Every ".app" child of the folders whose Contents/Info.plist names a bundle identifier, and every
    // application of the desktop entries, ordered by name (the user's locale, ignoring case; equal names
    // keep their order: bundles by folder, then entries); of two with one path the first is kept.
    // A desktop entry that one installed Debian package owns makes a `package` application, measured by the
    // package's installed size. Protected applications are kept; callers drop those they do not show.
    // `progress` runs on the calling thread after every candidate, listed or not. Never fails; a cancelled
    // listing returns the applications read so far.
    [[nodiscard]] std::vector<InstalledApp> applications(bool measureSizes, const Progress& progress = {},
                                                         const CancelTest& isCancelled = {}) const;

    // Synchronous; models run it through `LeftoverSearch` on a worker thread. `otherIdentifiers` are the
    // identifiers of the other installed applications, whose own files are never this one's exact leftovers;
    // there is no default, as a forgotten list would hand their files to this one.
    [[nodiscard]] std::vector<Leftover> leftovers(const std::string& bundleIdentifier,
                                                  const std::string& appName,
                                                  const std::vector<std::string>& otherIdentifiers,
                                                  const CancelTest& isCancelled = {}) const;
    [[nodiscard]] std::vector<Leftover> leftovers(const InstalledApp& app,
                                                  const std::vector<InstalledApp>& installed,
                                                  const CancelTest& isCancelled = {}) const;
};

} // namespace sorvane
