#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace sorvane {

// The resource bundle "SorvaneKit_Rules.bundle" that ships the rule files in its "rules" folder.
class RuleBundle {
public:
    static constexpr std::string_view bundleName = "SorvaneKit_Rules.bundle";

    explicit RuleBundle(std::filesystem::path location) : location_(std::move(location)) {}

    [[nodiscard]] const std::filesystem::path& location() const { return location_; }

    // The bundle's entry of that name (file or folder), if it has one.
    [[nodiscard]] std::optional<std::filesystem::path> resource(std::string_view name) const;

    // Folders that may hold the bundle, in lookup order: the resources folder beside the executable, the
    // installation's data folder, the executable's own folder. An unknown folder is left out.
    static std::vector<std::filesystem::path>
    candidateFolders(const std::optional<std::filesystem::path>& executableFolder,
                     const std::filesystem::path& installedDataFolder);

    // The first candidate folder that holds the bundle as a folder.
    static std::optional<RuleBundle> find(const std::vector<std::filesystem::path>& folders);

private:
    std::filesystem::path location_;
};

// This program's rule bundle, looked up on first use and kept for the life of the process; none when the
// installation lacks it.
const std::optional<RuleBundle>& ruleBundle();

} // namespace sorvane
