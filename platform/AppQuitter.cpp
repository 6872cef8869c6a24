/*
 * Sends SIGTERM through a pidfd instead of a bare process number. The function for one process
 * opens the handle, checks owner and listing under the same number, and signals only when both
 * hold; the function for a name runs each match through it with a callback that lists the matches
 * afresh. The handle must be opened before the checks: they then speak of the process it pins, or
 * the signal fails because that process has ended.
 */
#include "platform/AppQuitter.hpp"

#include <cerrno>
#include <csignal>
#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sorvane {
namespace {

// Through the system calls themselves: the C library's wrappers are not declared for C++ everywhere.
int openPidfd(std::int32_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U)); }

int terminate(int pidfd) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGTERM, nullptr, 0U)); }

} // namespace

std::expected<void, QuitRefusal> quitApplication(std::int32_t pid, uid_t user,
                                                 const std::function<bool(std::int32_t)>& isListed,
                                                 const std::filesystem::path& proc) {
    // Zero and negative numbers name no single process.
    if (pid <= 0) return std::unexpected(QuitRefusal::gone);
    const int handle = openPidfd(pid);
    if (handle < 0) return std::unexpected(QuitRefusal::gone);
    // Starts out as success and stays so only when no branch below sets a refusal.
    std::expected<void, QuitRefusal> outcome;
    struct stat status {};
    if (::stat((proc / std::to_string(pid)).c_str(), &status) != 0) {
        outcome = std::unexpected(QuitRefusal::gone);
    } else if (status.st_uid != user) {
        outcome = std::unexpected(QuitRefusal::otherUser);
    } else if (!isListed(pid)) {
        outcome = std::unexpected(QuitRefusal::notListed);
    } else if (terminate(handle) != 0) {
        // The process pinned by the handle ended in the meantime, or may not be signalled.
        outcome = std::unexpected(errno == ESRCH ? QuitRefusal::gone : QuitRefusal::failed);
    }
    ::close(handle);
    return outcome;
}

int quitApplicationsNamed(std::string_view identifier, const ProcRunningApps& apps) {
    int asked = 0;
    for (const std::int32_t pid : apps.processesNamed(identifier)) {
        const auto quit = quitApplication(
            pid, apps.user(),
            [&](std::int32_t candidate) {
                // Read again on each call, because the list being walked may be out of date by
                // now.
                const auto now = apps.processesNamed(identifier);
                return std::ranges::find(now, candidate) != now.end();
            },
            apps.procRoot());
        if (quit) ++asked;
    }
    return asked;
}

} // namespace sorvane
