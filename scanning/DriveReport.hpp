#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteCount.hpp"
#include "scanning/DriveStatus.hpp"
#include "scanning/NVMeHealthLog.hpp"

namespace sorvane {

// One mounted volume's space and, for the start-up volume, its drive's health. `volumePath` is the
// identity.
struct DriveReport {
    std::string name;
    std::string volumePath;
    std::optional<std::string> model; // trimmed; none when unknown or empty
    bool isInternal = false;
    ByteCount capacity;
    ByteCount available; // to the user, purgeable space included
    DriveStatus status = DriveStatus::unknown;
    std::vector<DriveIssue> issues;
    std::optional<NVMeHealthLog> smart;
    ByteCount purgeable;
    std::int64_t localSnapshots = 0;
    // The drive's temperature from the kernel's sensor, for a start-up drive whose log was not read.
    std::optional<std::int64_t> sensorTemperatureCelsius;

    // Below either bound the checkup and the menu alerts call the start-up volume low on space.
    static constexpr double lowFreeFraction = 0.1;
    static constexpr std::int64_t lowAvailableBytes = 10'000'000'000;

    // 1.0 for a volume without capacity, so that it never looks full.
    [[nodiscard]] double freeFraction() const;
    [[nodiscard]] bool isLowOnSpace() const;

    friend bool operator==(const DriveReport&, const DriveReport&) = default;
};

} // namespace sorvane
