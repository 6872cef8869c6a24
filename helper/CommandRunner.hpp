#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

// What one command left behind: its exit code and its merged, capped output.
struct CommandResult {
    std::int32_t exitCode = 0;
    std::string output;

    friend bool operator==(const CommandResult&, const CommandResult&) = default;
};

// How the helper runs a system tool: an absolute path and fixed arguments. Never fails as a call;
// a tool that cannot be started is a result with exit code -1 and the reason as its output.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

} // namespace sorvane
