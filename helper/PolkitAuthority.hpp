#pragma once

#include <chrono>
#include <string>

#include "helper/Authorizing.hpp"
#include "helperprotocol/HelperConstants.hpp"

namespace sorvane {

// Asks the system's polkit authority on the message bus. It asks first without letting anyone be
// prompted, so that a refusal by the system's policy is told from an administrator who was asked and
// did not approve; then, where polkit wants an administrator, through the desktop's agent.
class PolkitAuthority final : public Authorizing {
public:
    static constexpr std::string_view systemBus = "unix:path=/run/dbus/system_bus_socket";

    explicit PolkitAuthority(std::string busAddress = std::string(systemBus),
                             std::chrono::seconds timeout = HelperConstants::approvalWait)
        : busAddress_(std::move(busAddress)), timeout_(timeout) {}

    [[nodiscard]] std::expected<void, Refusal> authorize(const Caller& caller,
                                                         const Approval& approval) const override;

private:
    std::string busAddress_;
    // An administrator types a password meanwhile.
    std::chrono::seconds timeout_;
};

} // namespace sorvane
