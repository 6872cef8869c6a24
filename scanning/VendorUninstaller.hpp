#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileSystem.hpp"
#include "scanning/InstalledApp.hpp"

namespace sorvane {

// Looks for an uninstaller application an application's maker shipped: inside the bundle, beside it in the
// applications folder, or in the maker's support folder; on Linux, a desktop entry of an uninstaller that
// belongs to the application. Reads only, through `fileSystem` (desktop entries' contents directly).
struct VendorUninstaller {
    std::shared_ptr<const FileSystem> fileSystem;
    std::string applications; // searched one level deep
    std::string supportRoot;  // its entries that carry the application's name key are searched four deep
    // Folders of desktop entries; their direct children are read. A hit is a regular file named
    // "*.desktop" whose file name or Name holds "uninstall", not hidden, that belongs to the application:
    // its program lies inside the folder that goes with a home program, or it is an export of the same
    // Flatpak. Names never decide: an entry of another application is never offered.
    std::vector<std::string> entryFolders{};

    // The real file system, "/Applications", "/Library/Application Support" and these entry folders.
    static VendorUninstaller standard(std::vector<std::string> entryFolders = {});

    // The first hit: inside the bundle before the applications folder before the support folder before
    // the desktop entries. None for protected applications, without reading the disk.
    [[nodiscard]] std::optional<std::string> find(const InstalledApp& app) const;

    // The first word of the name (letters and digits of any script), lower-cased, when it is longer than
    // three characters: short words such as "foo" would match other makers' uninstallers.
    [[nodiscard]] static std::optional<std::string> nameKey(std::string_view name);

    // Folders named "*.app" containing "uninstall" (any case) down to `depth` levels below `folder`, in
    // listing order, depth first; a hit is not entered, symbolic links never are.
    [[nodiscard]] std::vector<std::string> search(const std::string& folder, int depth) const;

    // Whether the desktop entry at `path` is `app`'s own uninstaller, as `entryFolders` says.
    [[nodiscard]] static bool isOwnUninstallerEntry(const std::string& path, const InstalledApp& app);
    // Whether the desktop entry at `path` is an uninstaller whose program lies inside `folder`.
    [[nodiscard]] static bool isUninstallerInside(const std::string& path, const std::string& folder);
};

} // namespace sorvane
