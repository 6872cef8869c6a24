#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::testing {

// Runs `work` in a child process without root rights (uid/gid 65534), so permission checks bite even
// when the suite runs as root. The paths it touches must be reachable by others. Returns the child's
// result, or nothing when the process could not be made.
inline std::optional<std::int64_t> runAsNobody(const std::function<std::int64_t()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const std::int64_t result = work();
        const bool written = ::write(channel[1], &result, sizeof result) == sizeof result;
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    std::int64_t result = 0;
    const bool read = ::read(channel[0], &result, sizeof result) == sizeof result;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return result;
}

} // namespace sorvane::testing
