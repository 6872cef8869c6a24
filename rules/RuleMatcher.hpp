#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/AppIdentity.hpp"
#include "core/FileSystem.hpp"
#include "core/UserDirs.hpp"
#include "rules/Rule.hpp"
#include "rules/RuleMatchOutcome.hpp"

namespace sorvane {

// Finds the entries on disk that a rule takes: the direct children of its root (every root a pattern
// expands to), filtered by name and age. Reads only through the file-system seam and holds no mutable
// state, so one matcher serves the concurrent rules of a scan.
class RuleMatcher {
public:
    // Names no rule may take, whatever its globs: Finder's folder files and the application's own files.
    static const std::array<std::string, 3>& fixedExclusions();

    // `now` is seconds since 1970, the reference of every rule's minimum age. Reads the user's folder
    // names once, for roots in those folders.
    RuleMatcher(std::shared_ptr<const FileSystem> fileSystem, std::string home, double now);

    [[nodiscard]] const FileSystem& fileSystem() const { return *fileSystem_; }
    [[nodiscard]] const std::string& home() const { return home_; }
    [[nodiscard]] double now() const { return now_; }

    // Never fails: a fixed root that is missing, not a valid path or reached through a link inside an
    // application's folder is `rootMissing`, one that cannot be listed `rootUnreadable`; a pattern root
    // that yields no match at all is `rootMissing`.
    [[nodiscard]] RuleMatchOutcome match(const Rule& rule) const;

    // Whether the rule's name filter (fixed exclusions, then `exclude`, then `include`) takes the name.
    [[nodiscard]] static bool accepts(std::string_view name, const Rule& rule);

    // The folders a rule's root stands for: the template expanded, each glob piece matched against the
    // listing of the folder above it; only real folders (not links to folders) remain.
    [[nodiscard]] std::vector<std::string> expandRoots(const Rule& rule, std::uint32_t uid) const;
    [[nodiscard]] std::vector<std::string> expandComponent(const std::string& parent,
                                                           std::string_view piece) const;
    [[nodiscard]] RuleMatchOutcome matchRoot(const Rule& rule, const std::string& root) const;

private:
    [[nodiscard]] bool isFolder(const std::string& path) const;
    // Links on the way to an application's folder in the home ("~/.config", "~/.config/chromium") are
    // followed, as a home kept partly elsewhere needs; a link below that, such as a browser profile
    // linked to "~/Documents", is not: what it leads to is not the application's, and the root is not
    // listed.
    [[nodiscard]] bool staysInItsOwnFolders(const std::string& root) const;

    std::shared_ptr<const FileSystem> fileSystem_;
    std::string home_;
    UserDirs folders_;
    double now_ = 0;
};

// fnmatch with case folding against one entry name: "*" and "?" also match a leading ".".
bool globMatches(std::string_view glob, std::string_view name);

} // namespace sorvane
