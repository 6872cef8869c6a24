#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "core/ByteCount.hpp"

namespace sorvane {

// One installed application; `path` is its identity everywhere in the uninstaller. On Linux the desktop-file
// id stands in for the bundle identifier.
struct InstalledApp {
    using Date = std::chrono::system_clock::time_point;

    // What removing it means. `path` is what goes: the bundle folder, the AppImage file, the program's top
    // folder under the home folder, or the Flatpak deploy folder, which the package manager removes.
    // `system` applications belong to a package, a snap or another user's place: shown, never removed.
    enum class Kind { bundle, appImage, homeProgram, flatpak, system };

    std::string path;
    std::string name;
    std::string bundleIdentifier; // as the bundle reports it, case kept
    ByteCount size{};             // zero when sizes were not measured
    std::optional<Date> lastUsed;
    Kind kind = Kind::bundle;
    // The desktop entry that launches it; it goes with an AppImage or a home program, whose entries are the
    // user's own. Empty for bundles.
    std::string desktopEntry{};

    // The platform vendor's applications, the maker's own and the system's: never removed or counted.
    // Case-sensitive on purpose: the identifier is compared as the bundle stores it.
    [[nodiscard]] bool isProtected() const {
        return kind == Kind::system || isProtectedIdentifier(bundleIdentifier);
    }
    [[nodiscard]] static bool isProtectedIdentifier(std::string_view bundleIdentifier);

    friend bool operator==(const InstalledApp&, const InstalledApp&) = default;
};

} // namespace sorvane
