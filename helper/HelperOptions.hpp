#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sorvane {

// How one run of the helper is set up: from the build's settings, then from its arguments.
struct HelperOptions {
    // The build's signing team; the helper refuses to run without one.
    std::string signingTeam;
    std::vector<std::string> allowedClients;
    // The administrators' group, by name or number, whose members may connect besides root.
    std::string adminGroup;
    // Listen here instead of on the socket the service manager hands over.
    std::optional<std::string> socketPath;
    std::string systemRoot = "/";
    // Prefix under which the maintenance tools are looked for; empty for the system's own.
    std::string toolsRoot;
    // The message bus the polkit authority is asked on.
    std::string polkitBus = "unix:path=/run/dbus/system_bus_socket";
    std::chrono::milliseconds idleLimit{std::chrono::seconds(60)};
    std::chrono::milliseconds idleCheckInterval{std::chrono::seconds(15)};
    // Development and tests: only allowed without root rights, so it can never weaken the installed
    // helper. The client check still runs in full, against the clients given on the command line.
    bool testMode = false;
    // Test mode only, for tests that cannot give the helper the right to read a client's /proc entries.
    bool admitDumpableClients = false;

    // The build's settings, before any argument.
    static HelperOptions fromBuild();
    // The group id of `adminGroup`; none when the system has no such group.
    [[nodiscard]] std::optional<gid_t> adminGroupId() const;

    // Arguments: "--socket PATH", and in test mode ("--test-mode") also "--allow-client PATH",
    // "--admin-group NAME", "--system-root DIR", "--tools-root DIR", "--polkit-bus ADDRESS", "--signing-team
    // TEXT", "--idle-limit-ms N",
    // "--idle-check-ms N" and "--admit-dumpable-clients". `euid` decides whether test mode is allowed.
    static std::expected<HelperOptions, std::string> parse(std::span<const std::string_view> arguments,
                                                           uid_t euid, HelperOptions defaults = fromBuild());
};

} // namespace sorvane
