#pragma once

#include <expected>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sorvane {

// Who may talk to the helper: a process whose executable is one of the application's installed
// paths, owned by a trusted user, writable by nobody else, and not under a debugger. Judged from the
// connecting process's pid as the kernel recorded it at connect time.
class ClientCheck {
public:
    struct Settings {
        // Absolute paths of the executables allowed to connect.
        std::vector<std::string> allowedExecutables;
        // Owners an allowed executable may have; root in the installed helper.
        std::vector<uid_t> trustedOwners{0};
    };

    explicit ClientCheck(Settings settings) : settings_(std::move(settings)) {}

    // Nothing when the peer is admitted, else why not (for the log). `acceptedAt` is `bootTicks()`
    // taken when the connection was accepted: a process that started later only reuses the pid.
    [[nodiscard]] std::expected<void, std::string> admit(pid_t pid, unsigned long long acceptedAt) const;

    // Now, in the clock ticks after boot that process start times are counted in.
    static unsigned long long bootTicks();

    // The start time (clock ticks after boot) from a /proc/PID/stat text; none when malformed.
    static std::expected<unsigned long long, std::string> startTimeFrom(const std::string& statText);
    // The TracerPid from a /proc/PID/status text.
    static std::expected<pid_t, std::string> tracerFrom(const std::string& statusText);

private:
    Settings settings_;
};

} // namespace sorvane
