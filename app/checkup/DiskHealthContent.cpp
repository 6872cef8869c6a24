/*
 * Turns raw drive, battery and Wi-Fi readings into the texts, tiles and flags the disk-health
 * screen shows. The functions keep no state and depend only on their arguments, so the presenter
 * can call them again on every change. Readings that may be absent are optional, and each function
 * settles what stands in for them: a dash, a shorter list or a general text. Several localization
 * keys are put together from an enum's raw value, which ties those raw values to the string
 * tables.
 */
#include "app/checkup/DiskHealthContent.hpp"

#include <cmath>
#include <cstdint>

#include <QStringList>

#include "app/model/TextFormatting.hpp"
#include "core/RawEnum.hpp"

namespace sorvane::DiskHealthContent {
namespace {

// Inclusive bound: 75 °C already reads as hot, 74 °C as normal.
constexpr int hotCelsius = 75;
// Inclusive bound on the used share of the drive's life: 80 reads as worn, 79 as plenty left.
constexpr int wornPercent = 80;
// Exclusive bound in decimal bytes: exactly 1,000,000,000 is not yet enough by itself.
constexpr std::int64_t purgeableWorthMentioning = 1'000'000'000;
const QString separator = QStringLiteral(" · ");

// The length is passed along because a string_view need not end in a null character.
QString raw(auto value) {
    const std::string_view text = toRaw(value);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

// An unknown status is not a problem; statusDot gives it the neutral colour instead.
bool hasProblem(DriveStatus status) {
    return status == DriveStatus::issues || status == DriveStatus::critical;
}

QString statusDot(DriveStatus status) {
    if (status == DriveStatus::healthy) return QStringLiteral("good");
    return hasProblem(status) ? QStringLiteral("critical") : QStringLiteral("mutedFill");
}

// The parts are gathered first and joined last, so an absent model leaves no doubled separator.
QString driveCaption(const Localizer& t, const DriveReport& drive) {
    QStringList parts{qtext(drive.name)};
    if (drive.model) parts.append(qtext(*drive.model));
    parts.append(formatFileBytes(t, drive.capacity.bytes));
    return parts.join(separator);
}

// The raw value completes the key, so renaming one in DriveStatus, or adding a status, calls for a
// matching "disk.status." string.
QString verdict(const Localizer& t, DriveStatus status) {
    return t.string(QStringLiteral("disk.status.") + raw(status));
}

// Each issue adds its own sentence and the backup advice closes the text, so a drive with a bad
// status but no listed issues still gets that advice. Only the healthy case leaves the switch, and
// it alone uses checkedText.
QString detail(const Localizer& t, const DriveReport& drive, const QString& checkedText) {
    switch (drive.status) {
    case DriveStatus::issues:
    case DriveStatus::critical: {
        QStringList parts;
        for (const DriveIssue issue : drive.issues)
            parts.append(t.string(QStringLiteral("disk.issue.") + raw(issue)));
        parts.append(t.string(QStringLiteral("disk.backUp")));
        return parts.join(u' ');
    }
    case DriveStatus::unknown: return t.string(QStringLiteral("disk.unknownDetail"));
    case DriveStatus::healthy: break;
    }
    return t.format(QStringLiteral("disk.healthyDetail"), {checkedText});
}

// The number of tiles varies: with the health log there are four and free space comes last as the
// fourth; without it the power-on tile is left out and free space is the third. Callers should not
// pick tiles by position.
std::vector<StatTile> driveTiles(const Localizer& t, const DriveReport& drive) {
    std::vector<StatTile> tiles;
    // Shared by the log and the sensor reading, so both are judged against the same limit.
    const auto temperature = [&](std::int64_t celsius) {
        return StatTile{t.string(QStringLiteral("disk.temperature")),
                        QString::number(celsius) + QStringLiteral(" °C"),
                        t.string(celsius >= hotCelsius ? QStringLiteral("disk.temperature.hot")
                                                       : QStringLiteral("disk.temperature.normal")),
                        false, true};
    };
    if (drive.smart) {
        const NVMeHealthLog& log = *drive.smart;
        tiles.push_back(temperature(log.temperatureCelsius));
        tiles.push_back({t.string(QStringLiteral("disk.lifespan")),
                         QString::number(log.percentageUsed) + u'%',
                         t.string(log.percentageUsed >= wornPercent ? QStringLiteral("disk.lifespan.worn")
                                                                    : QStringLiteral("disk.lifespan.plenty")),
                         false, false});
        // Whole days, rounded down by integer division: 100 hours give 4 days, 23 hours give 0.
        const auto hours = static_cast<qint64>(log.powerOnHours);
        tiles.push_back({t.string(QStringLiteral("disk.poweredOn")),
                         t.format(QStringLiteral("disk.hours"), {formatCount(t, hours)}),
                         t.plural(QStringLiteral("disk.days"), hours / 24), false, false});
    } else {
        // Without the log the lifespan cannot be known, but a sensor may still supply the
        // temperature, so only that tile has a second source.
        const QString notAvailable = t.string(QStringLiteral("disk.notAvailable"));
        tiles.push_back(
            drive.sensorTemperatureCelsius
                ? temperature(*drive.sensorTemperatureCelsius)
                : StatTile{t.string(QStringLiteral("disk.temperature")), missing, notAvailable, false, true});
        tiles.push_back({t.string(QStringLiteral("disk.lifespan")), missing, notAvailable, false, false});
    }
    const double share = drive.freeFraction();
    tiles.push_back({t.string(QStringLiteral("disk.free")), formatFileBytes(t, drive.available.bytes),
                     t.format(QStringLiteral("disk.freeOf"),
                              {formatPercent(t, share), formatFileBytes(t, drive.capacity.bytes)}),
                     drive.isLowOnSpace(), false});
    return tiles;
}

// Either condition suffices: 200 MB with one snapshot is shown, and so is 5 GB with none, while
// 200 MB with none is not.
bool showsPurgeable(const DriveReport& drive) {
    return drive.purgeable.bytes > purgeableWorthMentioning || drive.localSnapshots > 0;
}

QString purgeableTitle(const Localizer& t, const DriveReport& drive) {
    return t.format(QStringLiteral("purgeable.title"), {formatFileBytes(t, drive.purgeable.bytes)});
}

// The snapshot count picks the plural form; with no snapshots a separate text without a number is
// used.
QString purgeableHelp(const Localizer& t, const DriveReport& drive) {
    if (drive.localSnapshots != 0) return t.plural(QStringLiteral("purgeable.detail"), drive.localSnapshots);
    return t.string(QStringLiteral("purgeable.detailNoSnapshots"));
}

// Every condition other than normal gets the service text, including any added to the enum later.
QString batteryPill(const Localizer& t, const BatteryHealth& battery) {
    return t.string(battery.condition == BatteryHealth::Condition::normal
                        ? QStringLiteral("battery.normal")
                        : QStringLiteral("battery.service"));
}

// Always yields four tiles in the same order; a missing reading becomes a dash instead of dropping
// its tile.
std::vector<StatTile> batteryTiles(const Localizer& t, const BatteryHealth& battery) {
    const bool normal = battery.condition == BatteryHealth::Condition::normal;
    std::vector<StatTile> tiles;
    // Capacity goes through formatPercent, as the drive's free fraction does, whereas the charge
    // below is printed as it stands with a percent sign added. The two values are therefore on
    // different scales.
    tiles.push_back({t.string(QStringLiteral("battery.capacity")),
                     battery.maximumCapacity ? formatPercent(t, *battery.maximumCapacity) : missing,
                     std::nullopt, !normal, true});
    // Stays empty when the design count is unknown, which leaves the cycle tile without a note.
    std::optional<QString> cyclesNote;
    if (battery.designCycleCount)
        cyclesNote =
            t.format(QStringLiteral("battery.cyclesOf"), {formatCount(t, *battery.designCycleCount)});
    tiles.push_back({t.string(QStringLiteral("battery.cycles")), formatCount(t, battery.cycleCount),
                     cyclesNote, false, false});
    // Rounded to the nearest whole degree, so 30.6 shows as 31 °C.
    tiles.push_back({t.string(QStringLiteral("disk.temperature")),
                     battery.temperatureCelsius
                         ? QString::number(std::llround(*battery.temperatureCelsius)) + QStringLiteral(" °C")
                         : missing,
                     std::nullopt, false, false});
    tiles.push_back({t.string(QStringLiteral("battery.charge")),
                     battery.charge ? QString::number(*battery.charge) + u'%' : missing,
                     t.string(battery.isCharging ? QStringLiteral("battery.charging")
                                                 : QStringLiteral("battery.onBattery")),
                     false, false});
    return tiles;
}

// Either fact earns a card: a known protection without a name, or a name with unknown protection.
// Only when both are missing, or there is no status at all, is it hidden.
bool showsWiFi(const std::optional<WiFiStatus>& wifi) {
    return wifi && !(wifi->protection == WiFiProtection::unknown && !wifi->networkName);
}

// A network without a name gets a general "connected" title. The detail is filled only for open or
// weak protection and otherwise stays empty.
WiFiCard wifiCard(const Localizer& t, const WiFiStatus& wifi) {
    WiFiCard card;
    card.safe = !wifi.isUnsafe();
    card.title = wifi.networkName ? qtext(*wifi.networkName) : t.string(QStringLiteral("disk.wifiConnected"));
    if (wifi.protection == WiFiProtection::open)
        card.detail = t.string(QStringLiteral("finding.wifi.detail"));
    if (wifi.protection == WiFiProtection::weak) card.detail = t.string(QStringLiteral("finding.wifi.weak"));
    return card;
}

// Keeps the order of the drives given. The volume path serves as the id, since two drives may well
// share a name.
std::vector<OtherDriveLine> otherDriveLines(const Localizer& t, const std::vector<DriveReport>& drives) {
    std::vector<OtherDriveLine> lines;
    for (const DriveReport& drive : drives) {
        lines.push_back(
            {qtext(drive.volumePath), qtext(drive.name), formatFileBytes(t, drive.capacity.bytes),
             drive.isInternal ? QStringLiteral("internaldrive") : QStringLiteral("externaldrive")});
    }
    return lines;
}

} // namespace sorvane::DiskHealthContent
