#pragma once

#include <filesystem>

#include "scanning/WiFiInterfaceReading.hpp"

namespace sorvane {

// The kernel's view of the Wi-Fi interface, for machines without NetworkManager: whether a
// wireless interface exists, is up and has a link. It cannot tell the network or its security,
// so a joined network's protection is unknown.
class SysfsWiFiReader final : public WiFiInterfaceReading {
public:
    explicit SysfsWiFiReader(std::filesystem::path sys = "/sys") : sys_(std::move(sys)) {}
    [[nodiscard]] std::optional<WiFiInterfaceState> defaultInterface() const override;

private:
    std::filesystem::path sys_;
};

} // namespace sorvane
