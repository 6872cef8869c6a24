#include "helper/MaintenanceCommands.hpp"

#include <array>
#include <string>
#include <vector>

#include "core/Unicode.hpp"
#include "helper/ProcessRunner.hpp"

namespace sorvane::MaintenanceCommands {

namespace {

using Kind = HelperRequest::Kind;

constexpr std::array<std::string_view, 1> flushCaches{"flush-caches"};
constexpr std::array<MaintenanceStep, 1> flushDNS{{{"/usr/bin/resolvectl", flushCaches}}};

constexpr std::array<MaintenanceStep, 1> reindex{{{"/usr/bin/updatedb", {}}}};

constexpr std::array<std::string_view, 1> daily{"/etc/cron.daily"};
constexpr std::array<std::string_view, 1> weekly{"/etc/cron.weekly"};
constexpr std::array<std::string_view, 1> monthly{"/etc/cron.monthly"};
constexpr std::array<MaintenanceStep, 3> periodic{{
    {"/usr/bin/run-parts", daily},
    {"/usr/bin/run-parts", weekly},
    {"/usr/bin/run-parts", monthly},
}};

// Dirty pages first, so dropping the caches frees them too; the kernel's knob is written by sysctl,
// which keeps the step a fixed command like the others.
constexpr std::array<std::string_view, 2> dropCaches{"-w", "vm.drop_caches=3"};
constexpr std::array<MaintenanceStep, 2> purge{{{"/usr/bin/sync", {}}, {"/usr/sbin/sysctl", dropCaches}}};

constexpr std::array<MaintenanceCommand, 5> commands{{
    {Kind::flushDNSCache, flushDNS, std::nullopt},
    {Kind::reindexSpotlight, reindex, std::nullopt},
    {Kind::runPeriodicScripts, periodic, std::nullopt},
    {Kind::thinLocalSnapshots,
     {},
     "Local snapshots are not available: this system's file systems keep none, so there is nothing to thin."},
    {Kind::purgeMemory, purge, std::nullopt},
}};

} // namespace

std::span<const MaintenanceCommand> table() {
    return commands;
}

const MaintenanceCommand* find(HelperRequest::Kind request) {
    for (const auto& command : commands) {
        if (command.request == request) return &command;
    }
    return nullptr;
}

CommandResult run(const MaintenanceCommand& command, CommandRunner& runner) {
    if (command.unavailable) return {1, std::string(*command.unavailable)};

    CommandResult result{1, "nothing to run"};
    std::string output;
    for (const auto& step : command.steps) {
        const std::vector<std::string> arguments(step.arguments.begin(), step.arguments.end());
        result = runner.run(std::string(step.executable), arguments);
        if (!output.empty() && !result.output.empty() && !output.ends_with('\n')) output += '\n';
        output += result.output;
        if (result.exitCode != 0) break;
    }
    // Cut on a byte count like one tool's output; a character cut in two becomes one replacement.
    if (output.size() > ProcessRunner::outputCap)
        output = unicode::repaired(output.substr(0, ProcessRunner::outputCap));
    result.output = std::move(output);
    return result;
}

} // namespace sorvane::MaintenanceCommands
