#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "helper/CommandRunner.hpp"
#include "helperprotocol/HelperRequest.hpp"

namespace sorvane {

// One tool run with fixed arguments; nothing in it comes from a request.
struct MaintenanceStep {
    std::string_view executable;
    std::span<const std::string_view> arguments;
};

// What the helper runs for one maintenance request on this system.
struct MaintenanceCommand {
    HelperRequest::Kind request;
    // Run in order; the first that exits non-zero ends the command.
    std::span<const MaintenanceStep> steps;
    // Set when the system has no counterpart: the request then finishes with exit code 1 and this text.
    std::optional<std::string_view> unavailable;
};

namespace MaintenanceCommands {

// The whole table, one entry per maintenance request.
std::span<const MaintenanceCommand> table();

// The entry for `request`; none for requests that are not maintenance commands.
const MaintenanceCommand* find(HelperRequest::Kind request);

// Runs the entry's steps through `runner`: the exit code of the last step run, and the outputs of
// the steps run, joined and capped like one tool's output.
CommandResult run(const MaintenanceCommand& command, CommandRunner& runner);

// The housekeeping timers whose services periodic maintenance starts, in this order: logs, manual
// index, discard of unused blocks, locate database. Package downloads and upgrades are never among them.
inline constexpr std::string_view housekeepingTimers[] = {"logrotate.timer", "man-db.timer", "fstrim.timer",
                                                          "plocate-updatedb.timer", "mlocate.timer"};

// The services of the housekeeping timers that a listing of enabled timer unit files (one unit a line,
// its name first) names, in the order of `housekeepingTimers`.
std::vector<std::string> housekeepingServices(std::string_view enabledTimers);

// Periodic maintenance where the service manager runs the system: the services of the enabled
// housekeeping timers started now, each waited for and reported on a line of its own. The exit code is
// the first failing start's, else 0.
CommandResult runHousekeeping(CommandRunner& runner);

} // namespace MaintenanceCommands

} // namespace sorvane
