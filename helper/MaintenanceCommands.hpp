#pragma once

#include <optional>
#include <span>
#include <string_view>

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

} // namespace MaintenanceCommands

} // namespace sorvane
