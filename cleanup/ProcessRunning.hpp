#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane {

// Runs a command-line tool with fixed arguments and answers its exit status.
class ProcessRunning {
public:
    virtual ~ProcessRunning() = default;

    // Blocks until the tool ends. A tool that cannot be started answers -1; never fails otherwise.
    [[nodiscard]] virtual std::int32_t run(const std::string& executable,
                                           const std::vector<std::string>& arguments) const = 0;
};

} // namespace sorvane
