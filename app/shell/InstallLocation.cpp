/*
 * Compares an executable's path with a colon-separated list fixed at build time, and reads the
 * running process's own path from its /proc link.
 */
#include "app/shell/InstallLocation.hpp"

#include <system_error>

#ifndef SORVANE_CLIENT_EXECUTABLES
#define SORVANE_CLIENT_EXECUTABLES "/usr/bin/Sorvane"
#endif

namespace sorvane {

bool InstallLocation::isInstalled(const std::filesystem::path& executable, std::string_view allowed) {
    if (executable.empty()) return false;
    std::size_t start = 0;
    while (start <= allowed.size()) {
        // The last entry has no colon, so its end is the list's size: "/a:/b" gives 0 to 2, then 3
        // to 5, and start 6 ends the loop.
        const std::size_t end = std::min(allowed.find(':', start), allowed.size());
        if (end > start && allowed.substr(start, end - start) == executable.native()) return true;
        start = end + 1;
    }
    return false;
}

std::string_view InstallLocation::installedExecutables() {
    return SORVANE_CLIENT_EXECUTABLES;
}

std::optional<std::filesystem::path> InstallLocation::runningExecutable() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    return executable;
}

} // namespace sorvane
