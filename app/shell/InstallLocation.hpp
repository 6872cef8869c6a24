#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvane {

// Whether this copy of the program is the installed one: its executable is one of the paths the helper
// admits as a client. A copy run from a build tree or a download folder could register the helper, but
// the helper would then refuse to talk to it.
struct InstallLocation {
    // `allowed` is colon-separated, as the build setting of the helper's clients; paths match exactly,
    // as the kernel names a running executable.
    [[nodiscard]] static bool isInstalled(const std::filesystem::path& executable, std::string_view allowed);
    // The build's list of installed executables.
    [[nodiscard]] static std::string_view installedExecutables();
    // The executable of this process; none when the kernel will not say.
    [[nodiscard]] static std::optional<std::filesystem::path> runningExecutable();
};

} // namespace sorvane
