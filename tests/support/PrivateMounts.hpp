#pragma once

#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "tests/support/InChild.hpp"

namespace sorvane::testing {

namespace detail {

inline bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written;
}

// Without root rights a user namespace of its own lets the child mount, as the same user.
inline bool unshareMounts() {
    if (::unshare(CLONE_NEWNS) == 0) return true;
    const auto uid = std::to_string(::geteuid());
    const auto gid = std::to_string(::getegid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeProcFile("/proc/self/setgroups", "deny") &&
           writeProcFile("/proc/self/uid_map", uid + " " + uid + " 1") &&
           writeProcFile("/proc/self/gid_map", gid + " " + gid + " 1");
}

} // namespace detail

// Runs `work` in a child process with a private mount namespace, where it may mount file systems that
// vanish with it (without root, inside a user namespace that keeps the user's ids, so what the child makes
// and finds still belongs to the user); nothing when the machine does not allow that.
inline std::optional<std::int64_t> inPrivateMounts(const std::function<std::int64_t()>& work) {
    return runInChild(
        [] {
            return detail::unshareMounts() &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        },
        work);
}

} // namespace sorvane::testing
