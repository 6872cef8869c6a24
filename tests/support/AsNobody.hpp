#pragma once

#include <unistd.h>

#include "tests/support/InChild.hpp"

namespace sorvane::testing {

// Runs `work` in a child process without root rights (uid/gid 65534), so permission checks bite even
// when the suite runs as root. The paths it touches must be reachable by others. Returns the child's
// result, or nothing when the process could not be made.
inline std::optional<std::int64_t> runAsNobody(const std::function<std::int64_t()>& work) {
    return runInChild([] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); }, work);
}

} // namespace sorvane::testing
