#pragma once

#include <optional>

#include "scanning/WiFiInterfaceReading.hpp"
#include "scanning/WiFiStatus.hpp"

namespace sorvane::WiFiCheck {

// None without an interface, with the power off or without a network joined.
std::optional<WiFiStatus> status(const WiFiInterfaceReading& reader);

} // namespace sorvane::WiFiCheck
