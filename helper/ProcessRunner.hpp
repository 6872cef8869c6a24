#pragma once

#include <chrono>
#include <cstddef>

#include "helper/CommandRunner.hpp"

namespace sorvane {

// Runs a tool as a child of the root helper: a clean environment, standard input from /dev/null,
// standard output and error merged into one pipe in the order the child writes, and a time-out after
// which the child's whole process group is killed. Output is drained to the end so the child never
// blocks on a full pipe, but only the first `outputCap` bytes are kept, repaired to UTF-8.
class ProcessRunner final : public CommandRunner {
public:
    static constexpr std::size_t outputCap = 16384;

    explicit ProcessRunner(std::chrono::milliseconds timeout = std::chrono::minutes(10))
        : timeout_(timeout) {}

    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace sorvane
