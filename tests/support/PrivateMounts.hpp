#pragma once

#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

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

// As `inPrivateMounts`, and without root inside a user namespace of its own that keeps the user's ids, so
// what the child makes and finds still belongs to the user; nothing when neither is possible.
inline std::optional<std::int64_t> inPrivateMountsAsUser(const std::function<std::int64_t()>& work) {
    return runInChild(
        [] {
            if (::unshare(CLONE_NEWNS) != 0) {
                const auto uid = std::to_string(::geteuid());
                const auto gid = std::to_string(::getegid());
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
                std::ofstream("/proc/self/setgroups") << "deny";
                std::ofstream("/proc/self/uid_map") << uid << " " << uid << " 1";
                std::ofstream("/proc/self/gid_map") << gid << " " << gid << " 1";
            }
            return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        },
        work);
}

} // namespace sorvane::testing
