#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/RawEnum.hpp"

namespace sorvane {

// The battery card's values and the checkup's "should be serviced" verdict.
struct BatteryHealth {
    enum class Condition { normal, serviceRecommended };

    std::int64_t cycleCount = 0;
    std::optional<std::int64_t> designCycleCount;
    std::optional<double> maximumCapacity; // of the design capacity, at most 1.0
    std::optional<double> temperatureCelsius;
    std::optional<std::int64_t> charge; // percent
    bool isCharging = false;
    Condition condition = Condition::normal;

    // Below this share of its design capacity a battery should be serviced.
    static constexpr double serviceCapacity = 0.8;

    // The machine's battery; none without one.
    static std::optional<BatteryHealth> read(const std::filesystem::path& sys = "/sys");
    // The battery's properties in the registry's shape ("BatteryInstalled", "DesignCapacity",
    // "AppleRawMaxCapacity", "CycleCount", "Temperature" in hundredths of a degree, "CurrentCapacity"
    // in percent, "IsCharging", "PermanentFailureStatus"), from the first power supply of type
    // Battery that powers the machine (not a mouse's or a headset's). None without one.
    static std::optional<nlohmann::json> properties(const std::filesystem::path& sys = "/sys");
    // Derives the value from such a property object; none unless "BatteryInstalled" is true.
    // Numbers count only as numbers (a Boolean is not one); fractions are cut to whole numbers.
    static std::optional<BatteryHealth> parse(const nlohmann::json& properties);

    friend bool operator==(const BatteryHealth&, const BatteryHealth&) = default;
};

template <> struct EnumTraits<BatteryHealth::Condition> {
    static constexpr std::array<std::string_view, 2> names{"normal", "serviceRecommended"};
};

} // namespace sorvane
