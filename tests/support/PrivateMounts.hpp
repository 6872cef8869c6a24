#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::testing {

// Runs `work` in a child process with a private mount namespace, where it may mount file systems that
// vanish with it; nothing when the machine does not allow that.
inline std::optional<std::int64_t> inPrivateMounts(const std::function<std::int64_t()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(2);
        }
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
