/*
 * Turns the kernel's power supply folders into a battery verdict in two stages with a JSON object
 * between them. The first stage picks one supply and translates its text files into properties;
 * the second derives capacity, temperature and condition from that object alone, so it works
 * equally on an object built elsewhere. A file that is missing or unreadable mostly becomes an
 * absent key, and an absent key becomes an empty optional or a default, so one missing value does
 * not cost the others.
 */
#include "scanning/BatteryHealth.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "scanning/KernelText.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Kernel health states that mean the battery itself has failed. Temperature states ("Overheat",
// "Cold", "Warm", …) pass, and so does "Calibration required".
constexpr std::array<std::string_view, 6> failedHealth{
    "Dead",         "Over voltage", "Unspecified failure", "Watchdog timer expire", "Safety timer expire",
    "Over current",
};

// Trailing line ends and spaces are cut because callers compare the text exactly, as with
// "Battery". A file that exists but is blank gives an empty string, not none.
std::optional<std::string> attribute(const fs::path& supply, std::string_view name) {
    auto text = kernel_text::read(supply / name);
    if (!text) return std::nullopt;
    while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
    return text;
}

// The whole text must be one number that fits: "85" gives 85, while "85%" gives none because
// parsing stops before the end. Overflow gives none too.
std::optional<std::int64_t> integer(const fs::path& supply, std::string_view name) {
    const auto text = attribute(supply, name);
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [next, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || next != text->data() + text->size()) return std::nullopt;
    return value;
}

// An empty bay (present=0) is skipped, so a second battery behind it is still found.
bool powersTheMachine(const fs::path& supply) {
    // A supply without a "present" file counts as fitted. A missing "type" rules the supply out,
    // whereas a missing "scope" lets it pass.
    const auto present = attribute(supply, "present");
    return attribute(supply, "type") == "Battery" && attribute(supply, "scope") != "Device" &&
           (!present || *present == "1");
}

json propertiesOf(const fs::path& supply) {
    json properties = json::object();
    const auto present = attribute(supply, "present");
    properties["BatteryInstalled"] = !present || *present == "1";

    // Full and design capacity must come in the same unit: charge (µAh) when the kernel reports
    // both, else energy (µWh).
    const bool byCharge = integer(supply, "charge_full") && integer(supply, "charge_full_design");
    // One family serves both reads below; charge over energy would make the capacity ratio
    // meaningless. With "charge_full" but no "charge_full_design", the energy pair is used.
    const std::string family = byCharge ? "charge" : "energy";
    if (const auto design = integer(supply, family + "_full_design")) properties["DesignCapacity"] = *design;
    if (const auto full = integer(supply, family + "_full")) properties["AppleRawMaxCapacity"] = *full;

    if (const auto cycles = integer(supply, "cycle_count")) properties["CycleCount"] = *cycles;
    // The kernel counts tenths of a degree and the property hundredths: 305 becomes 3050, which
    // parse() divides by 100 to get 30.5.
    if (const auto tenths = integer(supply, "temp")) properties["Temperature"] = *tenths * 10;
    if (const auto percent = integer(supply, "capacity")) properties["CurrentCapacity"] = *percent;
    properties["IsCharging"] = attribute(supply, "status") == "Charging";
    // Without a health file the key stays absent, and parse() then takes the battery as not
    // failed.
    if (const auto health = attribute(supply, "health")) {
        const bool failed =
            std::find(failedHealth.begin(), failedHealth.end(), *health) != failedHealth.end();
        properties["PermanentFailureStatus"] = failed ? 1 : 0;
    }
    return properties;
}

std::optional<std::int64_t> number(const json& properties, const char* key) {
    const auto found = properties.find(key);
    if (found == properties.end() || !found->is_number()) return std::nullopt;
    if (found->is_number_float()) {
        // Cut toward zero; values beyond the integer range (or not numbers at all) say nothing.
        const double value = std::trunc(found->get<double>());
        // Written as a negated range so that NaN, for which both comparisons are false, is
        // rejected too. Converting a double outside the integer's range would be undefined
        // behaviour.
        if (!(value >= -9.2e18 && value <= 9.2e18)) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_unsigned()) return static_cast<std::int64_t>(found->get<std::uint64_t>());
    return found->get<std::int64_t>();
}

bool isTrue(const json& properties, const char* key) {
    const auto found = properties.find(key);
    return found != properties.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

std::optional<json> BatteryHealth::properties(const fs::path& sys) {
    std::vector<fs::path> supplies;
    std::error_code error;
    for (fs::directory_iterator it(sys / "class" / "power_supply", error), end; !error && it != end;
         it.increment(error))
        supplies.push_back(it->path());
    // Directory order is unspecified; sorting makes the choice below repeatable, with "BAT0"
    // before "BAT1".
    std::sort(supplies.begin(), supplies.end());

    const auto battery = std::find_if(supplies.begin(), supplies.end(), powersTheMachine);
    if (battery == supplies.end()) return std::nullopt;
    return propertiesOf(*battery);
}

std::optional<BatteryHealth> BatteryHealth::read(const fs::path& sys) {
    const auto found = properties(sys);
    if (!found) return std::nullopt;
    return parse(*found);
}

std::optional<BatteryHealth> BatteryHealth::parse(const json& properties) {
    if (!properties.is_object() || !isTrue(properties, "BatteryInstalled")) return std::nullopt;

    const auto design = number(properties, "DesignCapacity");
    auto maximum = number(properties, "AppleRawMaxCapacity");
    // propertiesOf() sets neither this key nor "DesignCycleCount9C"; they matter for objects
    // handed to parse() directly. The fallback applies when the first key gives no number, not
    // when it gives zero.
    if (!maximum) maximum = number(properties, "NominalChargeCapacity");

    BatteryHealth health;
    // Zero or negative capacities leave the share empty, which also rules out a division by zero.
    // A battery holding more than its design is capped at 1.0.
    if (design && maximum && *design > 0 && *maximum > 0)
        health.maximumCapacity = std::min(1.0, static_cast<double>(*maximum) / static_cast<double>(*design));
    const auto failure = number(properties, "PermanentFailureStatus");
    const bool failed = failure && *failure != 0;

    health.cycleCount = number(properties, "CycleCount").value_or(0);
    health.designCycleCount = number(properties, "DesignCycleCount9C");
    if (const auto hundredths = number(properties, "Temperature"))
        health.temperatureCelsius = static_cast<double>(*hundredths) / 100.0;
    health.charge = number(properties, "CurrentCapacity");
    health.isCharging = isTrue(properties, "IsCharging");
    // 3,900,000 of 5,000,000 is 0.78 and counts as worn; exactly 0.8 does not. An unknown capacity
    // is not worn, so then the failure status alone decides.
    const bool worn = health.maximumCapacity && *health.maximumCapacity < serviceCapacity;
    health.condition = worn || failed ? Condition::serviceRecommended : Condition::normal;
    return health;
}

} // namespace sorvane
