#pragma once

#include <cstdint>

namespace sorvane {

// How well the current Wi-Fi network is protected; open and weak networks are unsafe.
enum class WiFiProtection { open, weak, secure, unknown };

// The protection of a security code (see WiFiSecurity): none is open, WEP and dynamic WEP are weak,
// the unknown code is unknown, and every other code, future ones included, counts as secure.
WiFiProtection wifiProtection(std::int64_t security);

} // namespace sorvane
