#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include "app/model/AlertAction.hpp"
#include "app/model/Settings.hpp"
#include "app/model/SettingsStore.hpp"
#include "helperclient/HelperConnecting.hpp"
#include "scanning/BatteryHealth.hpp"
#include "scanning/DiskHealthMonitor.hpp"
#include "scanning/DriveReport.hpp"
#include "scanning/WiFiStatus.hpp"

namespace sorvane {

// The machine's latest health readings: the start-up drive and the other volumes, the battery and the
// Wi-Fi network, and the user's wish to hear when the drive gets worse. It inspects nothing itself; the
// readers below do, and every screen that shows a reading reads it here. Lives on the main thread.
//
// Setters store an equal value without notifying.
class HealthModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool diskWarnings READ diskWarnings WRITE setDiskWarnings NOTIFY diskWarningsChanged)
    Q_PROPERTY(bool inertMode READ inertMode CONSTANT)

public:
    struct DriveReadings {
        DriveReport startup;
        std::vector<DriveReport> others;
    };
    // Where the readings come from. `drives` blocks and runs on a worker; the other two never fail.
    struct Readers {
        std::function<DriveReadings()> drives;
        std::function<std::optional<BatteryHealth>()> battery;
        // Blocks (it may wait for the network service), so it also runs on a worker.
        std::function<std::optional<WiFiStatus>()> wifi;
    };
    // How the start-up drive's health log is read along with the drives.
    using StartupLog = std::function<std::optional<StartupDriveLog>()>;
    // The running machine's drives, battery and Wi-Fi. The start-up drive's log comes from `startupLog`;
    // without one the drive shows only the temperature its sensor gives.
    static Readers systemReaders(StartupLog startupLog = {});
    // The start-up drive's log as the helper reads it; none when the helper is not enabled or reads none.
    static std::optional<StartupDriveLog> helperDriveLog(HelperConnecting& helper);

    // Reads the alert setting; stores nothing. The store must outlive the model.
    HealthModel(SettingsStore& defaults, bool inertMode, Readers readers = systemReaders(),
                QObject* parent = nullptr);
    ~HealthModel() override;
    Q_DISABLE_COPY_MOVE(HealthModel)

    [[nodiscard]] const std::optional<DriveReport>& drive() const { return drive_; }
    void setDrive(const std::optional<DriveReport>& value);
    [[nodiscard]] const std::vector<DriveReport>& otherDrives() const { return otherDrives_; }
    void setOtherDrives(const std::vector<DriveReport>& value);
    [[nodiscard]] const std::optional<QDateTime>& diskCheckedAt() const { return diskCheckedAt_; }
    void setDiskCheckedAt(const std::optional<QDateTime>& value);
    [[nodiscard]] const std::optional<BatteryHealth>& battery() const { return battery_; }
    void setBattery(const std::optional<BatteryHealth>& value);
    [[nodiscard]] const std::optional<WiFiStatus>& wifi() const { return wifi_; }
    void setWifi(const std::optional<WiFiStatus>& value);
    [[nodiscard]] bool diskWarnings() const { return diskWarnings_; }
    // Written to the store on every assignment, equal or not.
    void setDiskWarnings(bool value);
    [[nodiscard]] bool inertMode() const { return inertMode_; }

    // How the model raises an alert; does nothing until the application model sets it.
    void setShowError(std::function<void(const QString& key, std::optional<AlertAction> action)> showError) {
        showError_ = std::move(showError);
    }

    // Reads the drives on a worker, then the battery here, and stores both with the time of the check.
    // Refreshes may overlap; the readings of one begun earlier never replace those of one begun later.
    // Finishes once the readings are stored (or dropped as older).
    Q_INVOKABLE QFuture<void> refresh();
    // Nothing in inert mode; else a refresh, followed the first time only by the status comparison with
    // the last launch.
    QFuture<void> refreshAtLaunch();
    // Stores the start-up drive's known status for the next launch and, when alerts are wanted, raises
    // one if the status got worse since the last launch. A stored critical status never alerts again.
    void checkDiskStatusChange();
    // Reads the Wi-Fi network on a worker and stores it unless a later reading is stored already. Finishes
    // once it is stored.
    Q_INVOKABLE QFuture<void> refreshWiFi();

signals:
    void driveChanged();
    void otherDrivesChanged();
    void diskCheckedAtChanged();
    void batteryChanged();
    void wifiChanged();
    void diskWarningsChanged();

private:
    void applyDrives(const DriveReadings& readings);

    Settings defaults_;
    bool inertMode_;
    Readers readers_;
    std::optional<DriveReport> drive_;
    std::vector<DriveReport> otherDrives_;
    std::optional<QDateTime> diskCheckedAt_;
    std::optional<BatteryHealth> battery_;
    std::optional<WiFiStatus> wifi_;
    bool diskWarnings_;
    std::function<void(const QString&, std::optional<AlertAction>)> showError_ =
        [](const QString&, std::optional<AlertAction>) {};
    bool launchChecked_ = false;
    // Refreshes asked for and the latest whose readings are stored, per kind.
    std::uint64_t drivesAsked_ = 0;
    std::uint64_t drivesApplied_ = 0;
    std::uint64_t wifiAsked_ = 0;
    std::uint64_t wifiApplied_ = 0;

    // Last member: its destructor waits for the workers, which reach the members above.
    QThreadPool workers_;
};

} // namespace sorvane
