/*
 * Holds the outcome of a Wi-Fi check as a plain value that compares field by field.
 */
#pragma once

#include <optional>
#include <string>

#include "scanning/WiFiProtection.hpp"

namespace sorvane {

struct WiFiStatus {
    std::optional<std::string> networkName; // none when the system withholds it
    WiFiProtection protection = WiFiProtection::unknown;

    // Unknown protection does not count as unsafe, so a default-constructed status answers false.
    [[nodiscard]] bool isUnsafe() const {
        return protection == WiFiProtection::open || protection == WiFiProtection::weak;
    }

    friend bool operator==(const WiFiStatus&, const WiFiStatus&) = default;
};

} // namespace sorvane
