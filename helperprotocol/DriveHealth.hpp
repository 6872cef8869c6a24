#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sorvane {

// The start-up drive's health log as the helper decoded it, field for field, with the drive's model.
struct DriveHealth {
    std::uint8_t criticalWarning = 0;
    std::int64_t temperatureCelsius = 0; // 0: not reported
    std::int64_t availableSpare = 0;     // percent
    std::int64_t availableSpareThreshold = 0;
    std::int64_t percentageUsed = 0;
    std::uint64_t powerCycles = 0;
    std::uint64_t powerOnHours = 0;
    std::uint64_t unsafeShutdowns = 0;
    std::uint64_t mediaErrors = 0;
    std::optional<std::string> model; // trimmed; none when unknown

    friend bool operator==(const DriveHealth&, const DriveHealth&) = default;
};

void to_json(nlohmann::json& j, const DriveHealth& health);
void from_json(const nlohmann::json& j, DriveHealth& health);

} // namespace sorvane
