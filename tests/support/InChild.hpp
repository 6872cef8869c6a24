#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::testing {

// A child that started its work but never handed a result back (it crashed or was killed) failed; that is
// never taken for "cannot run here".
inline constexpr std::int64_t kChildDidNotFinish = -9'000'000'001;

// Runs `work` in a forked child once `setup` succeeded there and hands its result back through a pipe;
// nothing when the child could not be made or its setup failed, kChildDidNotFinish when the work did not
// finish cleanly.
inline std::optional<std::int64_t> runInChild(const std::function<bool()>& setup,
                                              const std::function<std::int64_t()>& work) {
    int channel[2];
    if (::pipe(channel) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(channel[0]);
        if (!setup()) ::_exit(2);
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
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return std::nullopt;
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return kChildDidNotFinish;
    return result;
}

} // namespace sorvane::testing
