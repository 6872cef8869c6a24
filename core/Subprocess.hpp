#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace sorvane {

struct SubprocessResult {
    std::int32_t exitCode = 0; // a signal's death is reported as 128 + the signal number
    std::string output;        // standard output
    std::string errorOutput;   // standard error
    bool timedOut = false;     // killed after the time limit; exitCode is then 128 + SIGKILL
};

struct SubprocessOptions {
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<std::string> input; // written to standard input, which is else /dev/null
};

// Runs an executable by absolute path with fixed arguments: no shell, no search path, nothing
// inherited but the environment, less what this program set for its own use. Fails only when the
// process cannot be started (the errno).
std::expected<SubprocessResult, int> runSubprocess(const std::string& executable,
                                                   const std::vector<std::string>& arguments,
                                                   const SubprocessOptions& options = {});

} // namespace sorvane
