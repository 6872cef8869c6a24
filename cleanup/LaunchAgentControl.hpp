#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "cleanup/ProcessRunning.hpp"

namespace sorvane {

// Stops a per-user launch agent before its property list goes to the Trash. The label becomes part of a
// service target argument, so only a strict character set passes; the tool is run without a shell.
// Linux has no launchd: the tool is absent, the runner answers -1 and `bootout` answers false.
struct LaunchAgentControl {
    std::shared_ptr<const ProcessRunning> runner;

    static constexpr std::string_view kTool = "/bin/launchctl";

    // True only when the tool exited with status 0; a refused label runs nothing.
    [[nodiscard]] bool bootout(std::string_view label, std::uint32_t uid) const;

    [[nodiscard]] static bool isValidLabel(std::string_view label);
};

} // namespace sorvane
