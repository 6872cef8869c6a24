/*
 * Locates the folder with the rule files and looks up entries in it. The running executable's
 * folder and the installed data folder yield a list of candidates, and the first that holds the
 * bundle wins. The outcome, found or not, is then kept for the process.
 */
#include "rules/RuleBundle.hpp"

#include <system_error>

#ifndef SORVANE_INSTALLED_DATA_DIR
// Applies only when the build defines no path of its own.
#define SORVANE_INSTALLED_DATA_DIR "/usr/local/share/sorvane"
#endif

namespace sorvane {

namespace fs = std::filesystem;

std::optional<fs::path> RuleBundle::resource(std::string_view name) const {
    const fs::path entry = location_ / name;
    std::error_code error;
    // The link itself is examined, not its target, so a dangling link counts as an entry. A failed
    // lookup reads as no entry.
    if (!fs::exists(fs::symlink_status(entry, error))) return std::nullopt;
    return entry;
}

std::vector<fs::path> RuleBundle::candidateFolders(const std::optional<fs::path>& executableFolder,
                                                   const fs::path& installedDataFolder) {
    std::vector<fs::path> folders;
    if (executableFolder) folders.push_back(*executableFolder / "resources");
    if (!installedDataFolder.empty()) folders.push_back(installedDataFolder);
    if (executableFolder) folders.push_back(*executableFolder);
    return folders;
}

std::optional<RuleBundle> RuleBundle::find(const std::vector<fs::path>& folders) {
    for (const fs::path& folder : folders) {
        const fs::path candidate = folder / bundleName;
        std::error_code error;
        // With an error code nothing is thrown: a candidate that cannot be examined is passed over
        // and the search goes on.
        if (fs::is_directory(candidate, error)) return RuleBundle(candidate);
    }
    return std::nullopt;
}

namespace {

std::optional<fs::path> executableFolder() {
    std::error_code error;
    // Where this link cannot be read, only the installed data folder remains to be searched.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    return executable.parent_path();
}

} // namespace

const std::optional<RuleBundle>& ruleBundle() {
    static const std::optional<RuleBundle> bundle =
        RuleBundle::find(RuleBundle::candidateFolders(executableFolder(), SORVANE_INSTALLED_DATA_DIR));
    return bundle;
}

} // namespace sorvane
