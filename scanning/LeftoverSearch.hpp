#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "core/XdgHomes.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/Leftover.hpp"

namespace sorvane {

// The search for one application's leftovers under the home folder: its Library folders and the XDG
// configuration, cache, data and state folders. The record holds copies of everything the search reads, so
// a model can hand it to a worker thread and keep changing its own list.
struct LeftoverSearch {
    // `name` folders match the application's name (possible) or its identifier (exact); `identifier`
    // folders its identifier and the names that begin with it. `xdg` folders do both on one listing, and
    // also take the identifier's last dotted word as a possible match: Linux programs name their folders
    // "evolution" as often as "org.gnome.Evolution"; there the desktop's shared names never match.
    enum class MatchBy { name, identifier, xdg };
    struct Folder {
        std::string_view name; // the location shown, and the folder below "Library" for the first table
        MatchBy matchBy;
    };
    // Read in this order; "Application Support" twice, once under each rule.
    static constexpr std::array<Folder, 12> libraryFolders{{
        {"Application Support", MatchBy::name},
        {"Application Support", MatchBy::identifier},
        {"Caches", MatchBy::identifier},
        {"Containers", MatchBy::identifier},
        {"Group Containers", MatchBy::identifier},
        {"Preferences", MatchBy::identifier},
        {"Saved Application State", MatchBy::identifier},
        {"HTTPStorages", MatchBy::identifier},
        {"WebKit", MatchBy::identifier},
        {"Logs", MatchBy::name},
        {"LaunchAgents", MatchBy::identifier},
        {"Cookies", MatchBy::identifier},
    }};
    // After the Library folders: the XDG base folders, then Flatpak's ".var/app/<id>" under the home
    // folder, then the autostart folder, whose entries are named after the desktop id. `name` is the
    // location shown.
    enum class Base { config, cache, data, state, home };
    struct XdgFolder {
        Folder folder;
        Base base;
        std::string_view below; // below the base folder, empty for the base itself
    };
    static constexpr std::array<XdgFolder, 6> xdgFolders{{
        {{".config", MatchBy::xdg}, Base::config, {}},
        {{".cache", MatchBy::xdg}, Base::cache, {}},
        {{".local/share", MatchBy::xdg}, Base::data, {}},
        {{".local/state", MatchBy::xdg}, Base::state, {}},
        {{".var/app", MatchBy::identifier}, Base::home, ".var/app"},
        {{".config/autostart", MatchBy::identifier}, Base::config, "autostart"},
    }};

    // The desktop's own folders and files in the XDG folders, shared by every program, lower-case; a
    // trailing "*" takes every name that begins with the rest. They never match any application.
    static constexpr std::array<std::string_view, 52> sharedNames{
        "dconf",         "autostart",        "systemd",        "gtk-*",          "pulse",
        "pipewire",      "wireplumber",      "user-dirs.*",    "mimeapps.list",  "fontconfig",
        "fonts",         "icons",            "themes",         "applications",   "mime",
        "menus",         "keyrings",         "trash",          "gnome-shell",    "recently-used.xbel",
        "flatpak",       "evolution",        "goa-1.0",        "nautilus",       "ibus",
        "desktop-directories", "sounds",     "backgrounds",    "gvfs-metadata",  "tracker",
        "tracker3",      "environment.d",    "dbus-1",         "xdg-desktop-portal*", "gnome-session",
        "gnome-settings-daemon", "gnome-control-center", "monitors.xml", "session", "xorg",
        "kdeglobals",    "kde*",             "plasma*",        "kwin*",          "xfce4",
        "lxsession",     "openbox",          "color",          "containers",     "pki",
        "org.gnome",     "org.freedesktop",
    };
    // Whether a lower-case entry name is one of `sharedNames`.
    [[nodiscard]] static bool isShared(std::string_view lowerName);

    std::string home; // without a trailing slash
    std::string bundleIdentifier;
    std::string appName;
    // The other installed applications' identifiers. An entry named after a more specific one of them
    // ("com.example.tool.pro" while searching for "com.example.tool") is that application's, not this one's.
    std::vector<std::string> otherIdentifiers;
    // Empty folders stand for their defaults under `home`.
    XdgHomes xdg{};
    // A packaged application's package and the other names its data may carry (`AppPackage`), matched as
    // whole names in the XDG folders: the package's own name exactly, the others as possible matches; the
    // desktop's shared names never. They are searched even when the identifier is too short to search by.
    std::string packageName{};
    std::vector<std::string> relatedNames{};
    // An AppImage's or home program's program: the autostart entries and user units that start it are its
    // leftovers, exact, whatever their names.
    std::string program{};
    // A home program's folder that did not go with it (`DesktopApplications::RemovalRoot`).
    std::optional<Leftover> ownFolder{};
    // An application started through another's launcher (`InstalledApp::launcher`): nothing but its entry
    // is provably its own, so nothing is searched.
    bool entryOnly = false;

    // The search for `app`, told about every other application of `installed`; there is no default, as a
    // forgotten list would hand the others' files to this one.
    static LeftoverSearch forApp(std::string home, const InstalledApp& app,
                                 const std::vector<InstalledApp>& installed, XdgHomes xdg = {});

    // Exact matches first, then possible ones, larger first within each. By name, nothing for an identifier
    // shorter than five characters or of the platform vendor, unless package names are given. An XDG folder
    // that is the home folder, or one of the desktop's user folders (Documents, Downloads…) or inside one,
    // holds the user's own things and is not searched by name; one elsewhere among the folders the user
    // sees (not below a dot-folder) or outside the home is searched, but what matches there is only possible,
    // with what it holds named.
    // A name under the identifier ("<id>.extra") matches only when the identifier is a reverse-DNS name of
    // three words or more: a domain such as "org.gnome" names no application. Never fails; a cancelled
    // search returns what it found so far.
    [[nodiscard]] std::vector<Leftover> run(const CancelTest& isCancelled = {}) const;
};

} // namespace sorvane
