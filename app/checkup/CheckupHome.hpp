#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "app/shell/AppSection.hpp"
#include "localization/Localizer.hpp"
#include "scanning/CheckupFinding.hpp"
#include "scanning/DriveReport.hpp"
#include "scanning/MemorySnapshot.hpp"

// What the home screen derives from the checkup and the other models, as pure functions.
namespace sorvane::CheckupHome {

// "home.morning" before 12, "home.afternoon" before 18, "home.evening" after.
[[nodiscard]] QString greetingKey(int hour);

// The ring's whole percentage, truncated: only a finished checkup shows 100.
[[nodiscard]] int percent(double progress);

// The four steps' chips, in the order junk, applications, startup items, memory.
struct Chip {
    QString key;
    bool done = false;
    friend bool operator==(const Chip&, const Chip&) = default;
};
[[nodiscard]] std::array<Chip, 4> chips(double progress);

// The done state's lists, each in the order of the findings.
struct Lists {
    std::vector<CheckupFinding> open;      // neither dismissed nor fixed
    std::vector<CheckupFinding> listed;    // open, without Full Disk Access (offered in the bottom row)
    std::vector<CheckupFinding> fixed;     // fixed and not dismissed
    std::vector<CheckupFinding> dismissed; // dismissed
    std::vector<CheckupFinding> fixable;   // open and fixed by the checkup itself
    std::vector<CheckupFinding> ticked;    // fixable and not unticked
    friend bool operator==(const Lists&, const Lists&) = default;
};
[[nodiscard]] Lists lists(const std::vector<CheckupFinding>& findings, const CheckupFindingSet& fixed,
                          const CheckupFindingSet& ignored, const CheckupFindingSet& skipped);

// The fix-all button: shown while something is fixable, usable unless the junk is being cleaned, nothing
// is ticked or a fix-all runs.
[[nodiscard]] bool fixAllEnabled(const Lists& lists, bool junkCleaning, bool fixing);

// The header of the done state.
struct Header {
    bool doneMoment = false;
    QString title;   // the done moment's title, or the findings' count text
    QString detail;  // the done moment's detail
    bool junkFigure = false; // the selected junk's size leads, with `title` as its caption
    friend bool operator==(const Header&, const Header&) = default;
};
[[nodiscard]] Header header(const Lists& lists, const Localizer& t);

// One summary card of the strip at the foot of the home screen.
struct GlanceCard {
    QString id;
    QString title;
    QString value;
    std::optional<QString> unit = std::nullopt;
    std::optional<QString> badge = std::nullopt;
    std::optional<double> meter = std::nullopt;
    bool warning = false;
    bool caution = false;
    // A colour token's name.
    std::optional<QString> dot = std::nullopt;
    std::optional<QString> caption = std::nullopt;
    std::optional<QString> action = std::nullopt;
    AppSection target = AppSection::checkup;
    friend bool operator==(const GlanceCard&, const GlanceCard&) = default;
};
struct GlanceInputs {
    std::optional<DriveReport> drive;
    MemorySnapshot memory;
    bool hasJunkReport = false;
    std::int64_t junkSelectedBytes = 0;
};
// Storage (with a drive report), memory, junk, disk health (with a drive report).
[[nodiscard]] std::vector<GlanceCard> glanceCards(const GlanceInputs& inputs, const Localizer& t);

} // namespace sorvane::CheckupHome
