/*
 * Condenses one reading of the Wi-Fi interface into a status, grading its security code on the
 * way.
 */
#include "scanning/WiFiCheck.hpp"

namespace sorvane::WiFiCheck {

std::optional<WiFiStatus> status(const WiFiInterfaceReading& reader) {
    const auto state = reader.defaultInterface();
    if (!state || !state->powerOn || !state->hasChannel) return std::nullopt;
    return WiFiStatus{state->ssid, wifiProtection(state->security)};
}

} // namespace sorvane::WiFiCheck
