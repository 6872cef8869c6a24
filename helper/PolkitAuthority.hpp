#pragma once

#include <chrono>
#include <string>

#include "helper/Authorizing.hpp"

namespace sorvane {

// Asks the system's polkit authority on the message bus, interactively, so the desktop's agent asks an
// administrator once and polkit remembers the answer for a while (the action's "auth_admin_keep").
class PolkitAuthority final : public Authorizing {
public:
    static constexpr std::string_view action = "com.sorvane.Sorvane.helper.maintain";
    static constexpr std::string_view systemBus = "unix:path=/run/dbus/system_bus_socket";

    explicit PolkitAuthority(std::string busAddress = std::string(systemBus),
                             std::chrono::seconds timeout = std::chrono::minutes(5))
        : busAddress_(std::move(busAddress)), timeout_(timeout) {}

    [[nodiscard]] std::expected<void, std::string> authorize(const Caller& caller) const override;

private:
    std::string busAddress_;
    // An administrator types a password meanwhile.
    std::chrono::seconds timeout_;
};

} // namespace sorvane
