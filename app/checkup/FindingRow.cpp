/*
 * Turns one checkup finding into the contents of its row, with no state of its own: the same
 * readings, flags and language give the same row. One function picks the symbol, texts, figure and
 * destination from the readings, another derives the look from the two flags alone, and the detail
 * line joins the two. Missing readings never stop a row from being built; each case falls back to
 * a general text or a zero figure.
 */
#include "app/checkup/FindingRow.hpp"

#include <algorithm>

#include "app/model/TextFormatting.hpp"
#include "scanning/AppInventoryRules.hpp"
#include "scanning/CheckupFixing.hpp"
#include "scanning/StartupItems.hpp"

namespace sorvane::FindingRow {

double freeShare(const std::optional<DriveReport>& drive) {
    // Without a report the low-space title therefore states a free share of 0.
    return drive ? drive->freeFraction() : 0.0;
}

// Both sides become doubles before the division, since integer division would give 0 for nearly
// every snapshot. 4 used of 16 gives 0.25; the clamp only keeps an unfilled snapshot with a total
// of 0 from dividing by zero.
double usedMemoryShare(const MemorySnapshot& memory) {
    const auto total = std::max<std::int64_t>(memory.total.bytes, 1);
    return static_cast<double>(memory.used().bytes) / static_cast<double>(total);
}

// Each case fills the fields by position: symbol, title, detail, value, action label, action. The
// action label stays a key here and is looked up by the presenter, while the other texts are
// already in the language of `t`.
Content content(CheckupFinding finding, const Readings& readings, const Localizer& t) {
    const auto count = [](std::size_t n) { return static_cast<qint64>(n); };
    switch (finding) {
    case CheckupFinding::junk:
        return {"trash",
                t.string("home.junkRow"),
                std::nullopt,
                formatFileBytes(t, readings.junkSelectedBytes),
                "finding.junk.action",
                AppSection::junk};
    // The name is dereferenced only when both the status and its name are present. Without a
    // reading, `weak` is false too, so the row shows the unnamed title and the general detail.
    case CheckupFinding::unsafeWiFi: {
        const bool named = readings.wifi && readings.wifi->networkName;
        const bool weak = readings.wifi && readings.wifi->protection == WiFiProtection::weak;
        return {"wifi.exclamationmark",
                named ? t.format("finding.wifi.named", {QString::fromStdString(*readings.wifi->networkName)})
                      : t.string("finding.wifi"),
                t.string(weak ? "finding.wifi.weak" : "finding.wifi.detail"),
                std::nullopt,
                "finding.wifi.action",
                SettingsPane::wifi};
    }
    // Only a known critical status gets the stronger title; a missing report reads as issues.
    case CheckupFinding::diskHealth: {
        const bool critical = readings.drive && readings.drive->status == DriveStatus::critical;
        return {"internaldrive",  t.string(critical ? "finding.disk.critical" : "finding.disk.issues"),
                std::nullopt,     std::nullopt,
                "common.details", AppSection::diskHealth};
    }
    case CheckupFinding::battery: {
        // A battery without a known maximum capacity is shown with 0 percent.
        const double capacity =
            readings.battery && readings.battery->maximumCapacity ? *readings.battery->maximumCapacity : 0.0;
        return {"minus.pro.batteryblock",
                t.string("finding.battery"),
                t.format("finding.battery.detail", {formatPercent(t, capacity)}),
                std::nullopt,
                "common.details",
                AppSection::diskHealth};
    }
    case CheckupFinding::lowSpace:
        return {"chart.pie",    t.format("finding.space", {formatPercent(t, freeShare(readings.drive))}),
                std::nullopt,   std::nullopt,
                "nav.bigFiles", AppSection::bigFiles};
    case CheckupFinding::suspiciousStartup: {
        const auto suspicious = StartupItems::suspicious(readings.startupItems);
        // front() on an empty vector is undefined, so an empty list gives an empty name. With
        // three suspicious items the title and the figure count 3, but the detail names just the
        // first.
        const QString first =
            suspicious.empty() ? QString() : QString::fromStdString(suspicious.front().label);
        return {"exclamationmark.shield",
                t.plural("finding.suspicious", count(suspicious.size())),
                t.format("finding.suspicious.detail", {first}),
                QString::number(suspicious.size()),
                "common.review",
                AppSection::startup};
    }
    case CheckupFinding::brokenStartup: {
        const auto broken = count(StartupItems::broken(readings.startupItems).size());
        return {"bolt.slash",
                t.plural("finding.broken", broken),
                t.plural("finding.broken.detail", broken),
                QString::number(broken),
                "common.review",
                AppSection::startup};
    }
    case CheckupFinding::unusedApps: {
        // The time comes with the readings, not from the clock, so the count depends on the
        // arguments alone.
        const auto unused = count(AppInventoryRules::unusedApps(readings.apps, readings.now).size());
        return {"app.dashed",    t.plural("finding.unused", unused),
                std::nullopt,    QString::number(unused),
                "common.review", AppSection::uninstall};
    }
    case CheckupFinding::fullDiskAccess:
        return {"lock.open",  t.string("finding.fda"), std::nullopt,
                std::nullopt, "finding.fda.action",    SettingsPane::fullDiskAccess};
    case CheckupFinding::memoryPressure:
        return {"memorychip",  t.string("finding.memory"),
                std::nullopt,  formatPercent(t, usedMemoryShare(readings.memory)),
                "common.open", AppSection::memory};
    }
    // Reached only by a value that has no case above; the row is then blank.
    return {};
}

State state(CheckupFinding finding, bool done, bool ignored) {
    State s{.done = done, .ignored = ignored, .dimmed = done || ignored, .active = !done && !ignored};
    // Being open is part of being checkable, so a fixed or ignored row loses its checkbox even if
    // the checkup could fix it.
    s.checkable = s.active && CheckupFixing::autoFixable().contains(finding);
    // A dimmed row keeps the plain tone: an ignored disk problem has `active` false and never
    // becomes critical.
    if (s.active) {
        if (finding == CheckupFinding::diskHealth || finding == CheckupFinding::suspiciousStartup)
            s.tone = Tone::critical;
        if (finding == CheckupFinding::unsafeWiFi || finding == CheckupFinding::memoryPressure)
            s.tone = Tone::warning;
    }
    return s;
}

// Ignored wins over done when both are set. A row that is only done keeps its own detail, which
// may be none.
std::optional<QString> detailLine(const Content& content, const State& state, const Localizer& t) {
    if (state.ignored) return t.string("rec.ignoredDetail");
    return content.detail;
}

} // namespace sorvane::FindingRow
