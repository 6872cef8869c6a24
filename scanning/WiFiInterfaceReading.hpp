#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scanning/WiFiSecurity.hpp"

namespace sorvane {

// What the system reports of its Wi-Fi interface at one moment.
struct WiFiInterfaceState {
    bool powerOn = false;
    bool hasChannel = false;         // associated with a network
    std::optional<std::string> ssid; // as text; none when withheld
    std::int64_t security = static_cast<std::int64_t>(WiFiSecurity::unknown);

    friend bool operator==(const WiFiInterfaceState&, const WiFiInterfaceState&) = default;
};

// The seam to the system's Wi-Fi service; the real reader talks to NetworkManager.
class WiFiInterfaceReading {
public:
    virtual ~WiFiInterfaceReading() = default;
    // The default Wi-Fi interface; none when the machine has none. Blocks; never fails.
    [[nodiscard]] virtual std::optional<WiFiInterfaceState> defaultInterface() const = 0;
};

} // namespace sorvane
