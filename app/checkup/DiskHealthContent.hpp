#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "app/checkup/StatTile.hpp"
#include "localization/Localizer.hpp"
#include "scanning/BatteryHealth.hpp"
#include "scanning/DriveReport.hpp"
#include "scanning/WiFiStatus.hpp"

// What the disk-health screen shows of the health readings, as texts and flags.
namespace sorvane::DiskHealthContent {

// Shown for a figure that is not available.
inline const QString missing = QStringLiteral("—");

[[nodiscard]] bool hasProblem(DriveStatus status);
// The colour token of the status dot: green only for a healthy drive, red for a problem, else neutral.
[[nodiscard]] QString statusDot(DriveStatus status);
// "Name · Model · 500 GB"; the model only when known.
[[nodiscard]] QString driveCaption(const Localizer& t, const DriveReport& drive);
[[nodiscard]] QString verdict(const Localizer& t, DriveStatus status);
// Why the verdict: the issues and a plea to back up, a note that the drive reports nothing, or when the
// drive was last checked (`checkedText`, empty when it never was).
[[nodiscard]] QString detail(const Localizer& t, const DriveReport& drive, const QString& checkedText);
// Temperature, lifespan and power-on time when the drive's log was read (else the sensor's temperature or
// "—", and "—" for the lifespan), then the free space.
[[nodiscard]] std::vector<StatTile> driveTiles(const Localizer& t, const DriveReport& drive);

// Purgeable space worth mentioning: more than 1 GB, or any local snapshot.
[[nodiscard]] bool showsPurgeable(const DriveReport& drive);
[[nodiscard]] QString purgeableTitle(const Localizer& t, const DriveReport& drive);
[[nodiscard]] QString purgeableHelp(const Localizer& t, const DriveReport& drive);

[[nodiscard]] QString batteryPill(const Localizer& t, const BatteryHealth& battery);
// Capacity, cycles, temperature and charge.
[[nodiscard]] std::vector<StatTile> batteryTiles(const Localizer& t, const BatteryHealth& battery);

// A status that says nothing (no name, unknown protection) is not worth a card.
[[nodiscard]] bool showsWiFi(const std::optional<WiFiStatus>& wifi);
struct WiFiCard {
    bool safe = true;
    QString title;
    std::optional<QString> detail;
    friend bool operator==(const WiFiCard&, const WiFiCard&) = default;
};
[[nodiscard]] WiFiCard wifiCard(const Localizer& t, const WiFiStatus& wifi);

struct OtherDriveLine {
    QString id;
    QString name;
    QString capacity;
    QString symbol;
    friend bool operator==(const OtherDriveLine&, const OtherDriveLine&) = default;
};
[[nodiscard]] std::vector<OtherDriveLine> otherDriveLines(const Localizer& t,
                                                          const std::vector<DriveReport>& drives);

} // namespace sorvane::DiskHealthContent
