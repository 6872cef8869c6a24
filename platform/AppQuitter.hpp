#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string_view>
#include <sys/types.h>

#include "platform/ProcRunningApps.hpp"

namespace sorvane {

// Why an application was not asked to end.
enum class QuitRefusal {
    gone,      // no such process (any more)
    otherUser, // it belongs to someone else
    notListed, // it is no longer one of the listed applications, so the number may have been reused
    failed,    // the kernel refused the signal
};

// Asks a process to end the ordinary way (SIGTERM). The process is pinned through a pidfd first, then
// checked to belong to `user` and to be an application `isListed` still names, so a reused process
// number never receives the signal meant for the application that had it.
std::expected<void, QuitRefusal> quitApplication(std::int32_t pid, uid_t user,
                                                 const std::function<bool(std::int32_t)>& isListed,
                                                 const std::filesystem::path& proc = "/proc");

// Asks every process of the user that goes by `identifier` (in any letter case, as `apps` names
// processes) to end the ordinary way, each checked as above to still go by it. Returns how many were
// asked; nobody waits for them to be gone.
int quitApplicationsNamed(std::string_view identifier, const ProcRunningApps& apps);

} // namespace sorvane
