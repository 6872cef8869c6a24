#pragma once

#include <sched.h>
#include <sys/mount.h>

#include "tests/support/InChild.hpp"

namespace sorvane::testing {

// Runs `work` in a child process with a private mount namespace, where it may mount file systems that
// vanish with it; nothing when the machine does not allow that.
inline std::optional<std::int64_t> inPrivateMounts(const std::function<std::int64_t()>& work) {
    return runInChild(
        [] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        },
        work);
}

} // namespace sorvane::testing
