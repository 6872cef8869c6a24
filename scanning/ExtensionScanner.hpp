#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileSystem.hpp"
#include "core/Subprocess.hpp"
#include "scanning/MacExtension.hpp"

namespace sorvane {

// The plug-in registry's command-line tool, behind a seam so the listing and the switch can be exercised
// without it. Arguments travel as a vector, never through a shell.
class RegistryTool {
public:
    virtual ~RegistryTool() = default;
    // The tool's outcome, or the errno when it cannot be started.
    [[nodiscard]] virtual std::expected<SubprocessResult, int>
    run(const std::vector<std::string>& arguments) const = 0;
};

// Starts the tool at a fixed path with a time limit, so a hanging tool never holds up a scan. Where the
// platform has no such tool (Linux) the start fails and the registry reads as empty.
class SubprocessRegistryTool final : public RegistryTool {
public:
    static constexpr std::string_view defaultExecutable = "/usr/bin/pluginkit";

    explicit SubprocessRegistryTool(std::string executable = std::string(defaultExecutable),
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30))
        : executable_(std::move(executable)), timeout_(timeout) {}

    [[nodiscard]] std::expected<SubprocessResult, int>
    run(const std::vector<std::string>& arguments) const override;

private:
    std::string executable_;
    std::chrono::milliseconds timeout_;
};

// Lists the registry's extensions and the plug-in bundles of the Library folders, and switches a registered
// extension. Blocking: models call it from a worker thread.
namespace ExtensionScanner {

struct PluginFolder {
    std::string_view folder; // under a root
    std::string_view bundleExtension;
    MacExtension::Kind kind;
};
// Read in this order under each root.
inline constexpr std::array<PluginFolder, 4> pluginFolders{{
    {"Library/PreferencePanes", "prefPane", MacExtension::Kind::preferencePane},
    {"Library/Spotlight", "mdimporter", MacExtension::Kind::spotlight},
    {"Library/QuickLook", "qlgenerator", MacExtension::Kind::quickLook},
    {"Library/Internet Plug-Ins", "plugin", MacExtension::Kind::internetPlugin},
}};

// The registry's extensions (sorted by kind, then name) followed by the Library bundles. Never fails: without
// the tool the registry part is empty.
std::vector<MacExtension> scan(const std::string& home, const RegistryTool& tool = SubprocessRegistryTool(),
                               const FileSystem& fileSystem = RealFileSystem());

// The registry's listing: records of a header line (election marker, three spaces, identifier and version)
// and "key = value" lines. Extensions of the operating system's own folders are left out.
std::vector<MacExtension> parse(std::string_view listing);

// The kind an extension point ("SDK" field) stands for.
MacExtension::Kind kindOf(std::string_view extensionPoint);

// The Library plug-in bundles under `home`, then under `systemRoot` ("" for the file system's root), in
// listing order, all `fixed`.
std::vector<MacExtension> scanFolders(const std::string& home, const FileSystem& fileSystem,
                                      const std::string& systemRoot = "");

// True only when the tool started and reported success.
bool setEnabled(const std::string& identifier, bool enabled,
                const RegistryTool& tool = SubprocessRegistryTool());

} // namespace ExtensionScanner

} // namespace sorvane
