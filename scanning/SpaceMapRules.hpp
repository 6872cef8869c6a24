#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>

namespace sorvane {

// The small path rules of the space map.
struct SpaceMapRules {
    // The folders listed without being measured when the program may not read everything: the home
    // folder's Library, "/Library", "/System", "/private" and "/Users", less the home folder itself.
    // Linux grants that access, so the space map passes an empty set there.
    [[nodiscard]] static std::set<std::string> unmeasuredPaths(const std::string& home);

    // A folder a measuring walk neither counts nor enters: an excluded path or a photo library.
    [[nodiscard]] static bool isSkipped(const std::string& path, const std::set<std::string>& excluded);

    // Only entries strictly inside the home folder may go to the Trash. An empty, "." or ".." component
    // could name the home folder itself or leave it, so such a path never qualifies.
    [[nodiscard]] static bool canTrash(std::string_view path, std::string_view home);

    // Folders whose contents the kernel makes up (processes, devices, runtime state): listing "/" shows
    // them unmeasured and never walks them, whether or not they are mounted on their own.
    static constexpr std::array<std::string_view, 4> kernelFolders{"/proc", "/sys", "/dev", "/run"};

    // Folder name endings that stand for one document or application, as the desktop of the bundle
    // formats shows them: measured whole, never opened as folders. Compared without regard to case.
    static constexpr std::array<std::string_view, 12> packageExtensions{
        "app",          "bundle",       "framework", "plugin",       "kext",      "photoslibrary",
        "photolibrary", "musiclibrary", "tvlibrary", "sparsebundle", "fcpbundle", "rtfd"};

    // True for a folder name that ends with a dot and a package extension.
    [[nodiscard]] static bool isPackage(std::string_view name);
};

} // namespace sorvane
