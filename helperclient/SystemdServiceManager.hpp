#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "helperclient/ServiceManaging.hpp"

namespace sorvane {

// The helper daemon as a socket-activated systemd service. Its units ship with the package (see
// resources/linux/); registering enables and starts the socket unit, unregistering disables and stops
// it, each as an administrator through polkit: pkexec runs the package's own switch, whose path and verb
// polkit's actions are pinned to. Status needs no rights.
class SystemdServiceManager final : public ServiceManaging {
public:
    struct Options {
        std::string unit = "sorvane-helper.socket";
        std::string systemctl = "/usr/bin/systemctl";
        std::string pkexec = "/usr/bin/pkexec";
        // Takes "enable" or "disable" and does only that to the socket unit.
        std::string socketSwitch = "/usr/libexec/sorvane/helper-socket";
        std::chrono::milliseconds statusTimeout{10'000};
        // Present only on a system booted with systemd, as sd_booted(3) tells.
        std::string bootedMarker = "/run/systemd/system";
    };

    // What an administrator runs to allow the helper once its socket unit has been masked: nothing
    // the program could do or open approves it instead.
    static constexpr std::string_view approvalCommand = "systemctl unmask --now sorvane-helper.socket";

    SystemdServiceManager();
    explicit SystemdServiceManager(Options options);

    // The unit's load state and unit-file state, as `systemctl show` names them, in our terms.
    static ServiceStatus statusFrom(std::string_view loadState, std::string_view unitFileState);
    // The "Key=Value" lines of `systemctl show`.
    static std::map<std::string, std::string> parseProperties(std::string_view output);

    std::expected<ServiceStatus, ServiceError> status() override;
    std::expected<void, ServiceError> registerService() override;
    std::expected<void, ServiceError> unregisterService() override;
    // The approval is asked for while registering; a masked unit needs `approvalCommand`, which the
    // application shows: there is no settings page to open.
    void openApprovalSettings() override {}

private:
    // The error for a system without systemd, where nothing is asked of systemctl or pkexec.
    [[nodiscard]] std::optional<ServiceError> withoutSystemd() const;
    std::expected<void, ServiceError> asAdministrator(std::string_view verb);

    Options options_;
};

} // namespace sorvane
