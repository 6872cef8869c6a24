#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"
#include "core/FileIdentity.hpp"
#include "scanning/AppPackage.hpp"
#include "scanning/Leftover.hpp"

namespace sorvane {

// One installed application; `path` is its identity everywhere in the uninstaller. On Linux the desktop-file
// id stands in for the bundle identifier.
struct InstalledApp {
    using Date = std::chrono::system_clock::time_point;

    // What removing it means. `path` is what goes: the bundle folder, the AppImage file, the program's top
    // folder under the home folder, or the Flatpak deploy folder, which the package manager removes. A
    // `package` application's path is its desktop entry, and the package manager removes the Debian package
    // that owns it. `system` applications belong to a snap or another user's place: shown, never removed.
    enum class Kind { bundle, appImage, homeProgram, flatpak, system, package };

    std::string path;
    std::string name;
    std::string bundleIdentifier; // as the bundle reports it, case kept
    ByteCount size{};             // zero when sizes were not measured
    std::optional<Date> lastUsed;
    Kind kind = Kind::bundle;
    // The desktop entry that launches it; it goes with an AppImage or a home program, whose entries are the
    // user's own. Empty for bundles.
    std::string desktopEntry{};
    // Set for `package` applications.
    std::optional<AppPackage> package{};
    // What `path` and `desktopEntry` were when listed; at removal each must still be that file or folder.
    std::optional<FileIdentity> identity{};
    std::optional<FileIdentity> entryIdentity{};
    // A home program whose `path` is its folder: what the folder held when it was judged the program's.
    std::optional<std::uint64_t> folderFingerprint{};
    // A home program that goes alone: its folder, offered unticked with what in it is the user's.
    std::optional<Leftover> ownFolder{};
    // A home program whose `path` is its folder: what the folder holds, shown before it goes.
    std::optional<FolderContents> folderContents{};
    // An AppImage or home program: the program its entry starts, whatever `path` became.
    std::string program{};
    // A home entry that starts its application through a launcher that starts others too (a store's client
    // given a game's address, a runner): the launcher's program. The application is then its entry alone;
    // the launcher, its other entries and its data are none of this one's.
    std::string launcher{};
    // The entry's translated names by locale ("zh_CN"); `name` is the untranslated one, which leftovers
    // are matched by.
    std::map<std::string, std::string> translatedNames{};

    // The name to show for `locales`, most specific first.
    [[nodiscard]] std::string displayName(const std::vector<std::string>& locales) const;

    // The platform vendor's applications, the maker's own, the system's and packages held in place: never
    // removed or counted. Case-sensitive on purpose: the identifier is compared as the bundle stores it.
    [[nodiscard]] bool isProtected() const {
        if (kind == Kind::package && (!package || package->hold != AppPackage::Hold::none)) return true;
        return kind == Kind::system || isProtectedIdentifier(bundleIdentifier);
    }
    [[nodiscard]] static bool isProtectedIdentifier(std::string_view bundleIdentifier);

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace sorvane
