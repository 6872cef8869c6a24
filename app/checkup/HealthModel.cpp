/*
 * Collects the drive, battery and Wi-Fi readings and announces the ones that changed. A refresh
 * runs its blocking reader on the pool, then queues the result back to the model's thread, where
 * the setters store it and send the signals. Numbered requests keep a slow early reading from
 * replacing a later one, and the returned future finishes after that step. At launch the drive's
 * status is also compared with the one stored in the settings.
 */
#include "app/checkup/HealthModel.hpp"

#include <memory>
#include <utility>

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QPromise>

#include "helperclient/DriveHealthRequest.hpp"
#include "platform/qt/NetworkManagerWiFiReader.hpp"
#include "scanning/DiskHealthMonitor.hpp"
#include "scanning/WiFiCheck.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(healthLog, "health")

std::shared_ptr<QPromise<void>> startedPromise() {
    // QPromise can be moved but not copied; the shared pointer lets the worker's lambda and the
    // queued one both hold it.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

QFuture<void> finishedFuture() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

HealthModel::Readers HealthModel::systemReaders(StartupLog startupLog) {
    // Calling an empty std::function throws, so a missing log source becomes one that returns
    // nothing.
    if (!startupLog) startupLog = [] { return std::optional<StartupDriveLog>(); };
    return Readers{
        .drives =
            [startupLog = std::move(startupLog)] {
                // Built inside the reader, so the monitor is used by one reading alone.
                // `startupLog` is called from here too and must therefore work on a worker thread.
                DiskHealthMonitor monitor;
                monitor.startupLog = startupLog;
                DriveReadings readings{.startup = monitor.internalReport(), .others = {}};
                readings.others = monitor.otherVolumes();
                return readings;
            },
        .battery = [] { return BatteryHealth::read(); },
        .wifi =
            [] {
                const NetworkManagerWiFiReader reader;
                return WiFiCheck::status(reader);
            },
    };
}

std::optional<StartupDriveLog> HealthModel::helperDriveLog(HelperConnecting& helper) {
    const auto health = requestDriveHealth(helper);
    // A command that failed is logged as information and a failed connection as a warning; other
    // errors give no log entry. The caller gets nothing in each case.
    if (!health) {
        const auto& error = health.error();
        if (const auto* failure = std::get_if<HelperFailure>(&error.payload)) {
            if (const auto* failed = std::get_if<HelperFailure::CommandFailed>(&failure->payload))
                qCInfo(healthLog).noquote() << "no drive health log:" << QString::fromStdString(failed->text);
        } else if (const auto* connection =
                       std::get_if<HelperClientError::ConnectionFailed>(&error.payload)) {
            qCWarning(healthLog).noquote()
                << "the helper gave no drive health log:" << QString::fromStdString(connection->text);
        }
        return std::nullopt;
    }
    // The log's values are passed by position, so they must stay in the order NVMeHealthLog
    // expects.
    return StartupDriveLog{
        .smart = NVMeHealthLog{health->criticalWarning, health->temperatureCelsius, health->availableSpare,
                               health->availableSpareThreshold, health->percentageUsed, health->powerCycles,
                               health->powerOnHours, health->unsafeShutdowns, health->mediaErrors},
        .model = health->model,
    };
}

// `diskWarnings_` is read through `defaults_`, which works because `defaults_` is declared, and so
// initialised, earlier.
HealthModel::HealthModel(SettingsStore& defaults, bool inertMode, Readers readers, QObject* parent)
    : QObject(parent), defaults_(defaults), inertMode_(inertMode), readers_(std::move(readers)),
      diskWarnings_(defaults_.diskWarnings()) {}

// A result still queued at this point is discarded with the object; its promise is then destroyed
// unfinished, which cancels the future.
HealthModel::~HealthModel() = default;

void HealthModel::setDrive(const std::optional<DriveReport>& value) {
    // The setters store before they signal, so a slot that reads the model gets the new value.
    if (drive_ == value) return;
    drive_ = value;
    emit driveChanged();
}

void HealthModel::setOtherDrives(const std::vector<DriveReport>& value) {
    if (otherDrives_ == value) return;
    otherDrives_ = value;
    emit otherDrivesChanged();
}

void HealthModel::setDiskCheckedAt(const std::optional<QDateTime>& value) {
    if (diskCheckedAt_ == value) return;
    diskCheckedAt_ = value;
    emit diskCheckedAtChanged();
}

void HealthModel::setBattery(const std::optional<BatteryHealth>& value) {
    if (battery_ == value) return;
    battery_ = value;
    emit batteryChanged();
}

void HealthModel::setWifi(const std::optional<WiFiStatus>& value) {
    if (wifi_ == value) return;
    wifi_ = value;
    emit wifiChanged();
}

void HealthModel::setDiskWarnings(bool value) {
    const bool changed = diskWarnings_ != value;
    diskWarnings_ = value;
    defaults_.setDiskWarnings(value);
    if (changed) emit diskWarningsChanged();
}

// Two refreshes get the numbers 1 and 2. If 2 arrives first, `drivesApplied_` becomes 2, and 1 is
// then dropped because 1 is not greater than 2. The counters are touched only on the model's
// thread, so they need no lock.
QFuture<void> HealthModel::refresh() {
    auto promise = startedPromise();
    QPointer<HealthModel> self(this);
    const std::uint64_t generation = ++drivesAsked_;
    // The reader is copied into the lambda, so the worker does not touch `readers_`. Using `this`
    // on the worker is valid because the pool's destructor waits for it.
    workers_.start([this, self, read = readers_.drives, promise, generation] {
        DriveReadings readings = read();
        QMetaObject::invokeMethod(
            this,
            [self, readings = std::move(readings), promise, generation] {
                if (self && generation > self->drivesApplied_) {
                    self->drivesApplied_ = generation;
                    self->applyDrives(readings);
                }
                // Finished for a dropped reading too, or whoever waits on the future would wait
                // forever.
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return promise->future();
}

// Each setter signals at once, so a slot on driveChanged still sees the previous volumes, battery
// and check time. The battery reader runs on the model's thread and must be quick.
void HealthModel::applyDrives(const DriveReadings& readings) {
    setDrive(readings.startup);
    setOtherDrives(readings.others);
    setBattery(readers_.battery());
    setDiskCheckedAt(QDateTime::currentDateTime());
}

QFuture<void> HealthModel::refreshAtLaunch() {
    if (inertMode_) return finishedFuture();
    if (launchChecked_) return refresh();
    // Set before the refresh ends, so a second call in the meantime does not compare again.
    launchChecked_ = true;
    // The continuation runs in this object's thread, after the drive is stored. If this reading
    // was dropped as older, the newer one is compared.
    return refresh().then(this, [this] { checkDiskStatusChange(); });
}

void HealthModel::checkDiskStatusChange() {
    // An unknown status is not stored, so the last known one stays for the next comparison.
    if (!drive_ || drive_->status == DriveStatus::unknown) return;
    const DriveStatus previous = defaults_.lastDiskStatus();
    const DriveStatus current = drive_->status;
    // Stored before the checks below, even with alerts off: a drive that got worse meanwhile
    // raises nothing when they are turned on later.
    defaults_.setLastDiskStatus(current);
    if (!diskWarnings_ || previous == DriveStatus::critical) return;
    // An equal or milder status is silent. After a stored critical status a milder one is stored
    // without an alert, and a later return to critical can alert again.
    if (severity(current) <= severity(previous)) return;
    showError_(current == DriveStatus::critical ? QStringLiteral("error.diskCritical")
                                                : QStringLiteral("error.diskIssues"),
               AlertAction::openDiskHealth);
}

// Works like the drive refresh but counts separately, so the two kinds never make each other's
// readings stale.
QFuture<void> HealthModel::refreshWiFi() {
    auto promise = startedPromise();
    QPointer<HealthModel> self(this);
    const std::uint64_t generation = ++wifiAsked_;
    workers_.start([this, self, read = readers_.wifi, promise, generation] {
        std::optional<WiFiStatus> status = read();
        QMetaObject::invokeMethod(
            this,
            [self, status = std::move(status), promise, generation] {
                if (self && generation > self->wifiApplied_) {
                    self->wifiApplied_ = generation;
                    self->setWifi(status);
                }
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return promise->future();
}

} // namespace sorvane
