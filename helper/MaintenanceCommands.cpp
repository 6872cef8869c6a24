/*
 * Maps maintenance requests to fixed tool runs and carries them out through a CommandRunner. For
 * table entries, find picks the entry and run executes its steps in order, stopping at the first
 * failure. runHousekeeping works without the table: it asks systemctl for the enabled timers, lets
 * housekeepingServices turn that listing into service names, and starts them one after another,
 * going on past failures. Both ways cut their joined output to ProcessRunner::outputCap.
 */
#include "helper/MaintenanceCommands.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/Unicode.hpp"
#include "helper/ProcessRunner.hpp"

namespace sorvane::MaintenanceCommands {

namespace {

using Kind = HelperRequest::Kind;

constexpr std::string_view systemctlPath = "/usr/bin/systemctl";

// A step holds a span and not a copy, so its arguments need a named array with static storage; a
// temporary list would leave the span dangling.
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

// The steps are spans too, into the arrays above. An entry with no steps carries a text instead,
// which run returns before it looks at the steps.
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

// The pointer leads into the constant table, so it stays valid as long as the program runs and the
// caller must not free it.
const MaintenanceCommand* find(HelperRequest::Kind request) {
    for (const auto& command : commands) {
        if (command.request == request) return &command;
    }
    return nullptr;
}

std::vector<std::string> housekeepingServices(std::string_view enabledTimers) {
    std::vector<std::string_view> listed;
    while (!enabledTimers.empty()) {
        // Without a final newline find returns npos, and the clamp takes the rest as the last
        // line. For "a.timer enabled\nb.timer" `end` is 15, then 7, and the second remove_prefix
        // is clamped to 7 and empties the view.
        const auto end = std::min(enabledTimers.find('\n'), enabledTimers.size());
        auto line = enabledTimers.substr(0, end);
        enabledTimers.remove_prefix(std::min(end + 1, enabledTimers.size()));
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        // Just the first word is kept, whatever columns follow it. The view points into the
        // caller's text, which outlives this function's use of it.
        listed.push_back(line.substr(0, std::min(line.find_first_of(" \t"), line.size())));
    }
    std::vector<std::string> services;
    // Going through the fixed list and not the listing sets the order, drops repeated lines and
    // ignores other timers. "man-db.timer" loses its six-character suffix and becomes
    // "man-db.service".
    for (const auto timer : housekeepingTimers) {
        if (std::ranges::find(listed, timer) == listed.end()) continue;
        services.push_back(std::string(timer.substr(0, timer.size() - std::string_view(".timer").size())) +
                           ".service");
    }
    return services;
}

CommandResult runHousekeeping(CommandRunner& runner) {
    const auto listing =
        runner.run(std::string(systemctlPath), {"list-unit-files", "--type=timer", "--state=enabled",
                                                "--no-legend", "--plain", "--no-pager"});
    // A failed listing is returned as it is, with systemctl's own exit code and output, and
    // nothing is started.
    if (listing.exitCode != 0) return listing;
    const auto services = housekeepingServices(listing.output);
    if (services.empty()) return {0, "None of the housekeeping timers is enabled on this system."};
    CommandResult result{0, ""};
    for (const auto& service : services) {
        // The "--" ends systemctl's options, so the service name can be read as nothing but a
        // unit.
        const auto started = runner.run(std::string(systemctlPath), {"start", "--", service});
        result.output +=
            service +
            (started.exitCode == 0 ? ": done" : ": failed (" + std::to_string(started.exitCode) + ")");
        if (started.exitCode != 0 && !started.output.empty()) result.output += ": " + started.output;
        // Tool output may lack a final newline; without this the next service's report would
        // continue on the same line.
        if (!result.output.ends_with('\n')) result.output += '\n';
        // Keeps the first failure while the loop goes on: exit codes 0, 5 and 1 give 5, and the
        // third service was still started.
        if (started.exitCode != 0 && result.exitCode == 0) result.exitCode = started.exitCode;
    }
    if (result.output.size() > ProcessRunner::outputCap)
        result.output = unicode::repaired(result.output.substr(0, ProcessRunner::outputCap));
    return result;
}

CommandResult run(const MaintenanceCommand& command, CommandRunner& runner) {
    if (command.unavailable) return {1, std::string(*command.unavailable)};

    CommandResult result{1, "nothing to run"};
    std::string output;
    for (const auto& step : command.steps) {
        const std::vector<std::string> arguments(step.arguments.begin(), step.arguments.end());
        result = runner.run(std::string(step.executable), arguments);
        // The separator goes between two non-empty outputs, so silent steps such as sync add no
        // blank lines.
        if (!output.empty() && !result.output.empty() && !output.ends_with('\n')) output += '\n';
        output += result.output;
        if (result.exitCode != 0) break;
    }
    // Cut on a byte count like one tool's output; a character cut in two becomes one replacement.
    if (output.size() > ProcessRunner::outputCap)
        output = unicode::repaired(output.substr(0, ProcessRunner::outputCap));
    // The exit code stays that of the last step run, while the text becomes the joined output of
    // the steps up to it.
    result.output = std::move(output);
    return result;
}

} // namespace sorvane::MaintenanceCommands
