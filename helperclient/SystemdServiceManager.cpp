/*
 * Reads the state of the helper's socket unit by running systemctl, and changes its registration
 * by running a small switch through pkexec. Both routes look for systemd's marker directory before
 * starting a process. A status query passes from the tool's output through parseProperties into
 * statusFrom, which reduces two systemd words to one ServiceStatus. Failures come back as
 * ServiceError values, with the tool's first error line as the text when it printed one.
 */
#include "helperclient/SystemdServiceManager.hpp"

#include <cstring>
#include <sys/stat.h>

#include "core/Subprocess.hpp"

namespace sorvane {

namespace {

// Skips leading white space and blank lines, so "\n Failed\nmore" gives "Failed". Text of white
// space alone gives an empty string, which the callers take as "no reason given".
std::string firstLine(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return {};
    text.remove_prefix(start);
    return std::string(text.substr(0, text.find('\n')));
}

// pkexec's own exit statuses for an approval that was not given.
constexpr int approvalDismissed = 126;
constexpr int approvalNotObtained = 127;

} // namespace

SystemdServiceManager::SystemdServiceManager() : SystemdServiceManager(Options{}) {}

SystemdServiceManager::SystemdServiceManager(Options options) : options_(std::move(options)) {}

ServiceStatus SystemdServiceManager::statusFrom(std::string_view loadState, std::string_view unitFileState) {
    // The load state is judged first, because the unit-file state says something useful only about
    // a unit that was found and loaded.
    if (loadState == "not-found") return ServiceStatus::notFound;
    // Masked by an administrator: only another administrator's decision brings it back.
    if (loadState == "masked" || unitFileState == "masked" || unitFileState == "masked-runtime") {
        return ServiceStatus::requiresApproval;
    }
    if (loadState != "loaded") return ServiceStatus::unknown;
    if (unitFileState == "enabled" || unitFileState == "enabled-runtime") return ServiceStatus::enabled;
    if (unitFileState == "disabled" || unitFileState == "linked" || unitFileState == "linked-runtime" ||
        unitFileState == "indirect" || unitFileState == "alias") {
        return ServiceStatus::notRegistered;
    }
    // A loaded unit in a state not listed above, such as "static", ends here rather than being
    // guessed as on or off.
    return ServiceStatus::unknown;
}

std::map<std::string, std::string> SystemdServiceManager::parseProperties(std::string_view output) {
    std::map<std::string, std::string> properties;
    while (!output.empty()) {
        const auto end = output.find('\n');
        const auto line = output.substr(0, end);
        // Splits at the first equals sign, so "A=b=c" gives the value "b=c". A line without one is
        // skipped, and of a repeated key the first value stays.
        if (const auto equals = line.find('='); equals != std::string_view::npos) {
            properties.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
        // A last line without a newline must leave here: npos + 1 wraps to 0, and the loop would
        // then never shorten the text.
        if (end == std::string_view::npos) break;
        output.remove_prefix(end + 1);
    }
    return properties;
}

std::optional<ServiceError> SystemdServiceManager::withoutSystemd() const {
    struct stat marker {};
    if (::stat(options_.bootedMarker.c_str(), &marker) == 0 && S_ISDIR(marker.st_mode)) return std::nullopt;
    return ServiceError{"System has not been booted with systemd (" + options_.bootedMarker + " is missing)",
                        ServiceError::Cause::noServiceManager};
}

std::expected<ServiceStatus, ServiceError> SystemdServiceManager::status() {
    if (auto error = withoutSystemd()) return std::unexpected(std::move(*error));
    // The "--" keeps a unit name that starts with a dash from being read as an option.
    const auto shown =
        runSubprocess(options_.systemctl, {"show", "--property=LoadState,UnitFileState", "--", options_.unit},
                      {.timeout = options_.statusTimeout, .input = {}});
    if (!shown)
        return std::unexpected(ServiceError{options_.systemctl + ": " + std::strerror(shown.error())});
    if (shown->timedOut) return std::unexpected(ServiceError{"systemctl did not answer in time"});
    if (shown->exitCode != 0) {
        const std::string reason = firstLine(shown->errorOutput);
        return std::unexpected(ServiceError{
            reason.empty() ? "systemctl exited with status " + std::to_string(shown->exitCode) : reason});
    }
    const auto properties = parseProperties(shown->output);
    // A missing property reads as empty text, so without LoadState a unit that is not masked comes
    // out as unknown.
    const auto value = [&](const std::string& key) {
        const auto it = properties.find(key);
        return it == properties.end() ? std::string() : it->second;
    };
    return statusFrom(value("LoadState"), value("UnitFileState"));
}

std::expected<void, ServiceError> SystemdServiceManager::asAdministrator(std::string_view verb) {
    if (auto error = withoutSystemd()) return std::unexpected(std::move(*error));
    // No time limit: the approval prompt waits for the person.
    const auto run = runSubprocess(options_.pkexec, {options_.socketSwitch, std::string(verb)});
    if (!run) return std::unexpected(ServiceError{options_.pkexec + ": " + std::strerror(run.error())});
    // pkexec passes on the exit status of the program it ran, so 0 means that the switch itself
    // succeeded.
    if (run->exitCode == 0) return {};
    if (run->exitCode == approvalDismissed)
        return std::unexpected(ServiceError{"The administrator approval was dismissed."});
    // pkexec also exits with 127 for errors of its own. Only a silent 127 is reported as a missing
    // approval; otherwise its error line below says more.
    if (run->exitCode == approvalNotObtained && firstLine(run->errorOutput).empty()) {
        return std::unexpected(ServiceError{"The administrator approval could not be obtained."});
    }
    const std::string reason = firstLine(run->errorOutput);
    return std::unexpected(ServiceError{
        reason.empty() ? "systemctl exited with status " + std::to_string(run->exitCode) : reason});
}

// Success rests on the exit status alone. The unit is not read back, so a caller that needs the
// new state asks status().
std::expected<void, ServiceError> SystemdServiceManager::registerService() {
    return asAdministrator("enable");
}

std::expected<void, ServiceError> SystemdServiceManager::unregisterService() {
    return asAdministrator("disable");
}

} // namespace sorvane
