#pragma once

#include <expected>
#include <string>
#include <sys/types.h>

namespace sorvane {

// The process behind a connection, named so that a later process reusing its pid is not taken for it.
struct Caller {
    pid_t pid = 0;
    uid_t uid = 0;
    // Clock ticks after boot, as /proc/PID/stat gives it.
    unsigned long long startTime = 0;
};

// Decides whether a caller may have the helper change the system.
class Authorizing {
public:
    virtual ~Authorizing() = default;
    // Nothing when allowed, else why not, in words the log and the caller can show.
    [[nodiscard]] virtual std::expected<void, std::string> authorize(const Caller& caller) const = 0;
};

} // namespace sorvane
