/*
 * Builds the helper's settings in two layers: compile-time macros give the defaults, then
 * command-line arguments override them. Parsing takes those defaults by value and hands back
 * either the finished copy or the text of the first error, so a failed parse never yields
 * half-changed options. The administrators' group stays text until its id is asked for, which is
 * when the system's group database may be read.
 */
#include "helper/HelperOptions.hpp"

#include <charconv>
#include <grp.h>
#include <vector>

namespace sorvane {

#ifndef SORVANE_SIGNING_TEAM
#define SORVANE_SIGNING_TEAM ""
#endif
#ifndef SORVANE_ADMIN_GROUP
#define SORVANE_ADMIN_GROUP "sudo"
#endif
#ifndef SORVANE_CLIENT_EXECUTABLES
#define SORVANE_CLIENT_EXECUTABLES "/usr/bin/Sorvane"
#endif

HelperOptions HelperOptions::fromBuild() {
    HelperOptions options;
    options.signingTeam = SORVANE_SIGNING_TEAM;
    options.adminGroup = SORVANE_ADMIN_GROUP;
    const std::string_view clients = SORVANE_CLIENT_EXECUTABLES;
    std::size_t start = 0;
    while (start < clients.size()) {
        // The last path has no colon after it, so the failed search is cut down to the text's
        // length. "/a:/b" gives 0 to 2, then 3 to 5, and start becomes 6, which ends the loop.
        // Empty pieces, as from a doubled colon, are skipped.
        const std::size_t end = std::min(clients.find(':', start), clients.size());
        if (end > start) options.allowedClients.emplace_back(clients.substr(start, end - start));
        start = end + 1;
    }
    return options;
}

std::optional<gid_t> HelperOptions::adminGroupId() const {
    if (adminGroup.empty()) return std::nullopt;
    gid_t number = 0;
    const auto [end, error] = std::from_chars(adminGroup.data(), adminGroup.data() + adminGroup.size(), number);
    // Only text that is a number to its last character counts as an id, and it is returned without
    // checking that such a group exists; "27x" is looked up as a name.
    if (error == std::errc() && end == adminGroup.data() + adminGroup.size()) return number;
    group entry{};
    group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrnam_r(adminGroup.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return found->gr_gid;
}

std::expected<HelperOptions, std::string> HelperOptions::parse(std::span<const std::string_view> arguments,
                                                               uid_t euid, HelperOptions options) {
    // Test mode is settled before anything else is read, so the switch works even after the
    // options that depend on it.
    for (const auto argument : arguments) {
        if (argument == "--test-mode") options.testMode = true;
    }
    if (options.testMode && euid == 0) return std::unexpected(std::string("test mode is refused as root"));
    // Must come before the loop below, which appends: the build's paths go, and those given by
    // --allow-client stay.
    if (options.testMode) options.allowedClients.clear();

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const auto name = arguments[i];
        if (name == "--test-mode") continue;
        // A helper without root rights cannot read the /proc entries of a client that is not dumpable.
        if (name == "--admit-dumpable-clients" && options.testMode) {
            options.admitDumpableClients = true;
            continue;
        }
        if (i + 1 >= arguments.size()) return std::unexpected("missing value for " + std::string(name));
        const std::string value(arguments[++i]);
        const auto milliseconds = [&]() -> std::expected<std::chrono::milliseconds, std::string> {
            long long number = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
            // Rejects "0", "-5", "15s" and numbers too large for the type.
            if (error != std::errc() || end != value.data() + value.size() || number <= 0)
                return std::unexpected("not a positive number: " + value);
            return std::chrono::milliseconds(number);
        };
        if (name == "--socket") {
            options.socketPath = value;
            continue;
        }
        // Outside test mode only --socket gets past this point.
        if (!options.testMode) return std::unexpected("unknown argument " + std::string(name));
        if (name == "--allow-client") {
            options.allowedClients.push_back(value);
        } else if (name == "--admin-group") {
            options.adminGroup = value;
        } else if (name == "--system-root") {
            options.systemRoot = value;
        } else if (name == "--tools-root") {
            options.toolsRoot = value;
        } else if (name == "--polkit-bus") {
            options.polkitBus = value;
        } else if (name == "--signing-team") {
            options.signingTeam = value;
        } else if (name == "--idle-limit-ms" || name == "--idle-check-ms") {
            const auto parsed = milliseconds();
            if (!parsed) return std::unexpected(parsed.error());
            (name == "--idle-limit-ms" ? options.idleLimit : options.idleCheckInterval) = *parsed;
        } else {
            return std::unexpected("unknown argument " + std::string(name));
        }
    }
    return options;
}

} // namespace sorvane
