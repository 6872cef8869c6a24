#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>

#include "app/model/Settings.hpp"
#include "app/model/SettingsStore.hpp"
#include "core/ByteCount.hpp"
#include "core/ScanPhase.hpp"
#include "helperclient/HelperConnecting.hpp"
#include "scanning/CheckupSchedule.hpp"
#include "scanning/MemorySnapshot.hpp"
#include "scanning/MenuAlerts.hpp"
#include "scanning/ProcessMemory.hpp"
#include "scanning/SystemRates.hpp"

namespace sorvane {

// The system monitor: processor, network and memory figures, the applications using most memory, the
// memory purge, and the two settings of the background checks (menu alerts and the checkup schedule).
// Lives on the main thread for the whole program.
class MonitorModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString schedule READ scheduleRaw WRITE setScheduleRaw NOTIFY scheduleChanged)
    Q_PROPERTY(bool menuAlertsEnabled READ menuAlertsEnabled WRITE setMenuAlertsEnabled NOTIFY
                   menuAlertsEnabledChanged)
    Q_PROPERTY(bool inertMode READ inertMode CONSTANT)

public:
    // Takes a memory snapshot and reads the two settings; stores nothing. Both references must outlive
    // the model.
    MonitorModel(HelperConnecting& helper, SettingsStore& defaults, bool inertMode,
                 QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(MonitorModel)

    [[nodiscard]] const SystemRates& rates() const { return rates_; }
    [[nodiscard]] const MemorySnapshot& memory() const { return memory_; }
    [[nodiscard]] const std::vector<ProcessMemory>& topApps() const { return topApps_; }
    [[nodiscard]] ScanPhase purgePhase() const { return purgePhase_; }
    [[nodiscard]] const std::optional<ByteCount>& memoryFreedByPurge() const { return memoryFreedByPurge_; }
    [[nodiscard]] bool memoryViewVisible() const { return memoryViewVisible_; }
    [[nodiscard]] MenuAlerts& menuAlerts() { return menuAlerts_; }
    [[nodiscard]] HelperConnecting& helper() const { return helper_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }

    // Stored under "schedule" and "menuAlertsEnabled" on every write. Desktop notifications need no
    // permission, so switching either on asks for none.
    [[nodiscard]] CheckupSchedule schedule() const { return schedule_; }
    void setSchedule(CheckupSchedule value);
    [[nodiscard]] bool menuAlertsEnabled() const { return menuAlertsEnabled_; }
    void setMenuAlertsEnabled(bool value);

    // Asked before memory is freed through the helper; false until the application model answers.
    [[nodiscard]] bool isDryRun() const { return isDryRun_(); }
    void setIsDryRun(std::function<bool()> isDryRun) { isDryRun_ = std::move(isDryRun); }

    // For QML, where enumerations travel as their raw texts; an unknown text changes nothing.
    [[nodiscard]] QString scheduleRaw() const;
    void setScheduleRaw(const QString& raw);

signals:
    void scheduleChanged();
    void menuAlertsEnabledChanged();

private:
    HelperConnecting& helper_;
    Settings defaults_;
    bool inertMode_;
    SystemRates rates_;
    MemorySnapshot memory_;
    std::vector<ProcessMemory> topApps_;
    ScanPhase purgePhase_ = ScanPhase::idle;
    std::optional<ByteCount> memoryFreedByPurge_;
    bool memoryViewVisible_ = false;
    std::function<bool()> isDryRun_ = [] { return false; };
    // Each kind of alert at most once in six hours.
    MenuAlerts menuAlerts_{21600};
    CheckupSchedule schedule_;
    bool menuAlertsEnabled_;
};

} // namespace sorvane
