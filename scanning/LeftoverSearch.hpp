#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/Leftover.hpp"

namespace sorvane {

// The search for one application's leftovers under the home folder's Library. The record holds copies of
// everything the search reads, so a model can hand it to a worker thread and keep changing its own list.
struct LeftoverSearch {
    enum class MatchBy { name, identifier };
    struct Folder {
        std::string_view name;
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

    std::string home; // without a trailing slash
    std::string bundleIdentifier;
    std::string appName;
    // The other installed applications' identifiers. An entry named after a more specific one of them
    // ("com.example.tool.pro" while searching for "com.example.tool") is that application's, not this one's.
    std::vector<std::string> otherIdentifiers;

    // The search for `app`, told about every other application of `installed`.
    static LeftoverSearch forApp(std::string home, const InstalledApp& app,
                                 const std::vector<InstalledApp>& installed = {});

    // Exact matches first, then possible ones, larger first within each. Empty for an identifier shorter than
    // five characters or of the platform vendor, without reading the disk. Never fails; a cancelled search
    // returns what it found so far.
    [[nodiscard]] std::vector<Leftover> run(const CancelTest& isCancelled = {}) const;
};

} // namespace sorvane
