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

// Lists the registry's extensions, the desktop shell's extensions and the plug-ins of the Library and
// file-manager plug-in folders, and switches a registered or shell extension. Blocking: models call it from a
// worker thread.
namespace ExtensionScanner {

inline constexpr std::string_view shellExtensionsTool = "/usr/bin/gnome-extensions";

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

// The file managers' plug-in folders under the user's data folder, each holding plain files that the file
// manager loads (scripts, service menus, actions).
struct FileManagerFolder {
    std::string_view folder; // under the data folder
    std::string_view suffix;
};
inline constexpr std::array<FileManagerFolder, 3> fileManagerFolders{{
    {"nautilus-python/extensions", ".py"},
    {"kio/servicemenus", ".desktop"},
    {"nemo/actions", ".nemo_action"},
}};

// Where the desktop's extensions live: the user's data folder, then the system's data folders.
struct DataFolders {
    std::string home;                  // the user's data folder
    std::vector<std::string> system;   // read after it, in order

    // "$XDG_DATA_HOME" when absolute, else the home folder's ".local/share"; "/usr/local/share", "/usr/share".
    static DataFolders forHome(const std::string& home);
};

// The registry's extensions (sorted by kind, then name), the shell's extensions, the Library bundles, then the
// file managers' plug-ins. Never fails: without a tool its part is empty or, for shell extensions found on
// disk, listed as `fixed`.
std::vector<MacExtension> scan(const std::string& home, const RegistryTool& tool = SubprocessRegistryTool(),
                               const FileSystem& fileSystem = RealFileSystem());
std::vector<MacExtension> scan(const std::string& home, const RegistryTool& tool, const FileSystem& fileSystem,
                               const RegistryTool& shellTool, const DataFolders& data);

// The shell extensions installed for the user, then those installed for everyone (a user's copy hides the
// system's), sorted by lower-cased name. Each folder's "metadata.json" gives the uuid, which must name its
// folder, and the name. On or off as the tool's list of enabled extensions says; `fixed` when the tool cannot
// tell (no shell running).
std::vector<MacExtension> scanShellExtensions(const DataFolders& data, const RegistryTool& shellTool,
                                              const FileSystem& fileSystem);

// The file managers' plug-ins in the user's data folder, in listing order, all `fixed` and of kind `finder`.
std::vector<MacExtension> scanFileManagerFolders(const std::string& dataHome, const FileSystem& fileSystem);

// A shell extension's uuid as it may go to the tool: ASCII letters, digits, ".", "-", "_" and "@", at most
// 200 of them, not starting with "." or "-", without "..".
bool isValidUuid(std::string_view uuid);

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

// Switches a shell extension with "enable" or "disable" and its uuid; a uuid that is not valid runs nothing.
bool setShellExtensionEnabled(const std::string& uuid, bool enabled,
                              const RegistryTool& shellTool =
                                  SubprocessRegistryTool(std::string(shellExtensionsTool)));

// Switches the extension with the tool that manages it.
bool setEnabled(const MacExtension& extension, bool enabled);

} // namespace ExtensionScanner

} // namespace sorvane
