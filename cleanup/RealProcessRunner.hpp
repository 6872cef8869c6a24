#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/ProcessRunning.hpp"

namespace sorvane {

// Starts the executable by its absolute path, with no shell and no search path, its output discarded.
class RealProcessRunner final : public ProcessRunning {
public:
    RealProcessRunner() = default;
    // A tool still running after `timeout` is killed, and its status is that of the kill (non-zero), so one
    // hung tool cannot hold its caller for ever.
    explicit RealProcessRunner(std::chrono::milliseconds timeout) : timeout_(timeout) {}

    [[nodiscard]] std::int32_t run(const std::string& executable,
                                   const std::vector<std::string>& arguments) const override;

private:
    std::optional<std::chrono::milliseconds> timeout_;
};

} // namespace sorvane
