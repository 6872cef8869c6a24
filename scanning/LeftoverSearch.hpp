#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/SizeCalculator.hpp"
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
    // "evolution" as often as "org.gnome.Evolution".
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
    // Below the home folder, after the Library folders. Flatpak keeps an application's data in
    // ".var/app/<id>", and an autostart entry is named after the desktop id.
    static constexpr std::array<Folder, 6> xdgFolders{{
        {".config", MatchBy::xdg},
        {".cache", MatchBy::xdg},
        {".local/share", MatchBy::xdg},
        {".local/state", MatchBy::xdg},
        {".var/app", MatchBy::identifier},
        {".config/autostart", MatchBy::identifier},
    }};

    std::string home; // without a trailing slash
    std::string bundleIdentifier;
    std::string appName;
    // The other installed applications' identifiers. An entry named after a more specific one of them
    // ("com.example.tool.pro" while searching for "com.example.tool") is that application's, not this one's.
    std::vector<std::string> otherIdentifiers;

    // The search for `app`, told about every other application of `installed`; there is no default, as a
    // forgotten list would hand the others' files to this one.
    static LeftoverSearch forApp(std::string home, const InstalledApp& app,
                                 const std::vector<InstalledApp>& installed);

    // Exact matches first, then possible ones, larger first within each. Empty for an identifier shorter than
    // five characters or of the platform vendor, without reading the disk. Never fails; a cancelled search
    // returns what it found so far.
    [[nodiscard]] std::vector<Leftover> run(const CancelTest& isCancelled = {}) const;
};

} // namespace sorvane
