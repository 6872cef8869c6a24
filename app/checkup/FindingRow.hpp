#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include <QString>

#include "app/shell/AppSection.hpp"
#include "localization/Localizer.hpp"
#include "scanning/BatteryHealth.hpp"
#include "scanning/CheckupFinding.hpp"
#include "scanning/DriveReport.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/MemorySnapshot.hpp"
#include "scanning/StartupItem.hpp"
#include "scanning/WiFiStatus.hpp"

// What one row of the checkup's findings shows and where it leads, computed from the models' present
// readings each time the row is drawn.
namespace sorvane::FindingRow {

// The readings the rows' texts and figures come from.
struct Readings {
    std::optional<WiFiStatus> wifi;
    std::optional<DriveReport> drive;
    std::optional<BatteryHealth> battery;
    std::vector<StartupItem> startupItems;
    std::vector<InstalledApp> apps;
    std::chrono::system_clock::time_point now;
    std::int64_t junkSelectedBytes = 0;
    MemorySnapshot memory;
};

// The two settings panes a row can open instead of a section.
enum class SettingsPane { wifi, fullDiskAccess };
using Action = std::variant<AppSection, SettingsPane>;

struct Content {
    QString symbol;
    QString title;
    std::optional<QString> detail;
    std::optional<QString> valueText;
    QString actionLabel; // a key
    Action action;

    friend bool operator==(const Content&, const Content&) = default;
};
[[nodiscard]] Content content(CheckupFinding finding, const Readings& readings, const Localizer& t);

enum class Tone { plain, warning, critical };

// How the row looks given whether the fix-all action fixed it and whether it is ignored.
struct State {
    bool done = false;
    bool ignored = false;
    bool dimmed = false;
    bool active = false;
    bool checkable = false; // the checkup fixes it by itself and it is still open
    Tone tone = Tone::plain;

    friend bool operator==(const State&, const State&) = default;
};
[[nodiscard]] State state(CheckupFinding finding, bool done, bool ignored);

// The detail line as drawn: an ignored row says so, whatever its own detail.
[[nodiscard]] std::optional<QString> detailLine(const Content& content, const State& state,
                                                const Localizer& t);

// Free share of the start-up drive: 1 without capacity, 0 without a report.
[[nodiscard]] double freeShare(const std::optional<DriveReport>& drive);
// Used share of memory; a total below 1 counts as 1.
[[nodiscard]] double usedMemoryShare(const MemorySnapshot& memory);

} // namespace sorvane::FindingRow
