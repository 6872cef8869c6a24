#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "cleanup/ProcessRunning.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// Stops a per-user startup item before its file goes to the Trash: a launch agent in the user's launchd
// domain, a user unit in the user's systemd instance. The label becomes part of the tool's arguments, so only
// a strict character set passes; the tool is run without a shell. Where a machine has no launchd the tool is
// absent, the runner answers -1 and `bootout` answers false.
struct LaunchAgentControl {
    std::shared_ptr<const ProcessRunning> runner;

    static constexpr std::string_view kTool = "/bin/launchctl";
    static constexpr std::string_view kSystemctl = "/usr/bin/systemctl";

    // True only when the tool exited with status 0; a refused label runs nothing.
    [[nodiscard]] bool bootout(std::string_view label, std::uint32_t uid) const;
    // "systemctl --user stop -- <unit>"; true only when it exited with status 0.
    [[nodiscard]] bool stopUserUnit(std::string_view unit) const;
    // Stops the item the way its source starts it. An autostart entry ran once at log-in and leaves nothing
    // to stop: false, with nothing run.
    [[nodiscard]] bool stop(const StartupItem& item, std::uint32_t uid) const;

    [[nodiscard]] static bool isValidLabel(std::string_view label);
};

} // namespace sorvane
