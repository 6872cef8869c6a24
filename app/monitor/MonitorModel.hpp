#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QtQml/qqmlregistration.h>
#include <sys/types.h>

#include "app/kit/NoticeTimer.hpp"
#include "app/model/AlertAction.hpp"
#include "app/model/Settings.hpp"
#include "app/model/SettingsStore.hpp"
#include "core/ByteCount.hpp"
#include "core/ScanPhase.hpp"
#include "helperclient/HelperConnecting.hpp"
#include "localization/Localizer.hpp"
#include "scanning/CheckupSchedule.hpp"
#include "scanning/MemorySnapshot.hpp"
#include "scanning/MenuAlerts.hpp"
#include "scanning/ProcessMemory.hpp"
#include "scanning/SystemRates.hpp"
#include "scanning/SystemSample.hpp"

namespace sorvane {

// The system monitor: processor, network and memory figures, the applications using most memory, the
// memory purge, and the two settings of the background checks (menu alerts and the checkup schedule).
// Home of the application's one periodic loop. Lives on the main thread for the whole program; every
// setter notifies only on a change.
class MonitorModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model makes the one monitor.")
    Q_PROPERTY(QString schedule READ scheduleRaw WRITE setScheduleRaw NOTIFY scheduleChanged)
    Q_PROPERTY(bool menuAlertsEnabled READ menuAlertsEnabled WRITE setMenuAlertsEnabled NOTIFY
                   menuAlertsEnabledChanged)
    Q_PROPERTY(bool inertMode READ inertMode CONSTANT)
    Q_PROPERTY(bool memoryViewVisible READ memoryViewVisible WRITE setMemoryViewVisible NOTIFY
                   memoryViewVisibleChanged)
    // "idle", "working" or "done".
    Q_PROPERTY(QString purgePhase READ purgePhaseRaw NOTIFY purgeChanged)

public:
    // Where the monitor reads the machine and how it waits; tests point it at fixture trees and a
    // timer they fire themselves.
    struct Sources {
        std::filesystem::path proc = "/proc";
        std::filesystem::path sys = "/sys";
        std::vector<std::filesystem::path> applicationFolders;
        uid_t user = 0;
        std::int32_t ownProcess = 0;
        // One-shot timers on the clock that counts through sleep.
        std::function<std::unique_ptr<NoticeTimer>()> makeTimer;
        std::function<std::chrono::system_clock::time_point()> now;

        // This machine, this user, this process.
        static Sources system();
    };

    // The loop's background action; the loop waits for its future before it samples again.
    using BackgroundAction = std::function<QFuture<void>()>;
    using ShowError = std::function<void(const QString& key, std::optional<AlertAction> action)>;

    static constexpr int backgroundEvery = 100;           // ticks
    static constexpr std::chrono::milliseconds pause{3000}; // between ticks
    static constexpr std::chrono::milliseconds visiblePause{2000};
    static constexpr std::chrono::milliseconds quitRefreshDelay{1500};
    static constexpr std::size_t topAppCount = 8;

    // Takes a memory snapshot and reads the two settings; stores nothing. Both references must outlive
    // the model.
    MonitorModel(HelperConnecting& helper, SettingsStore& defaults, bool inertMode,
                 Sources sources = Sources::system(), QObject* parent = nullptr);
    ~MonitorModel() override;
    Q_DISABLE_COPY_MOVE(MonitorModel)

    [[nodiscard]] const SystemRates& rates() const { return rates_; }
    [[nodiscard]] const MemorySnapshot& memory() const { return memory_; }
    [[nodiscard]] const std::vector<ProcessMemory>& topApps() const { return topApps_; }
    // A listing of the applications has finished: until then an empty `topApps` says nothing.
    [[nodiscard]] bool topAppsListed() const { return topAppsListed_; }
    [[nodiscard]] ScanPhase purgePhase() const { return purgePhase_; }
    [[nodiscard]] QString purgePhaseRaw() const;
    [[nodiscard]] const std::optional<ByteCount>& memoryFreedByPurge() const { return memoryFreedByPurge_; }
    [[nodiscard]] const std::optional<SystemSample>& lastSample() const { return lastSample_; }
    [[nodiscard]] const MenuAlerts& menuAlerts() const { return menuAlerts_; }
    [[nodiscard]] HelperConnecting& helper() const { return helper_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }
    // Ticks begun since the loop started.
    [[nodiscard]] std::int64_t tickCount() const { return ticks_; }
    [[nodiscard]] bool loopStarted() const { return loopStarted_; }

    // True while the memory screen is on screen: the loop then samples every 2 seconds and lists the
    // top applications at every tick.
    [[nodiscard]] bool memoryViewVisible() const { return memoryViewVisible_; }
    void setMemoryViewVisible(bool value);

    // Stored under "schedule" and "menuAlertsEnabled" on every write. Desktop notifications need no
    // permission, so switching either on asks for none.
    [[nodiscard]] CheckupSchedule schedule() const { return schedule_; }
    void setSchedule(CheckupSchedule value);
    [[nodiscard]] bool menuAlertsEnabled() const { return menuAlertsEnabled_; }
    void setMenuAlertsEnabled(bool value);

    // Asked before memory is freed through the helper; false until the application model answers.
    [[nodiscard]] bool isDryRun() const { return isDryRun_(); }
    void setIsDryRun(std::function<bool()> isDryRun) { isDryRun_ = std::move(isDryRun); }
    void setShowError(ShowError showError) { showError_ = std::move(showError); }

    // Starts the loop unless it already runs: sample, list the top applications while the memory screen
    // is visible, on the first and every 100th tick (never in inert mode) wait for `action`, then pause
    // from the end of the tick's work. Nothing stops the loop but the model's end.
    void start(BackgroundAction action);

    // One sampling step: the rates against the previous sample (none on the first), then the memory.
    void sample();
    // A fresh snapshot, then the applications listed on a worker; finishes once `topApps` holds them.
    // Calls made while a listing runs share the next one.
    Q_INVOKABLE QFuture<void> refreshTopApps();
    // The alert kinds to post now; starts their cooldowns.
    std::vector<MenuAlerts::Kind> dueAlerts(bool lowDisk, MemorySnapshot::Pressure pressure);
    // Purges the system's memory caches through the helper and records how much cached memory that
    // released. Nothing in inert mode; only "done" in dry run. A purge the helper did not carry out shows
    // "error.taskFailed" and records no amount: a difference in cached memory would then only be chance.
    Q_INVOKABLE QFuture<void> freeMemory();
    // Asks the application to end (after checking it is still one of this user's listed applications)
    // and lists the applications again 1.5 seconds later. Nothing in inert mode.
    Q_INVOKABLE void quitApp(int pid);

    // For QML, where enumerations travel as their raw texts; an unknown text changes nothing.
    [[nodiscard]] QString scheduleRaw() const;
    void setScheduleRaw(const QString& raw);

signals:
    void scheduleChanged();
    void menuAlertsEnabledChanged();
    void ratesChanged();
    void memoryChanged();
    void topAppsChanged();
    // The purge's phase or its freed amount.
    void purgeChanged();
    void memoryViewVisibleChanged();
    void menuAlertsChanged();

private:
    void tick();
    void pauseThenTick();
    void setRates(const SystemRates& value);
    void setMemory(const MemorySnapshot& value);
    void setTopApps(std::vector<ProcessMemory> value);
    void setPurge(ScanPhase phase, std::optional<ByteCount> freed);
    void listTopApps();
    // The applications as the desktop shows them now; safe on a worker.
    [[nodiscard]] std::vector<ProcessMemory> readTopApps() const;

    HelperConnecting& helper_;
    Settings defaults_;
    bool inertMode_;
    Sources sources_;
    SystemRates rates_;
    MemorySnapshot memory_;
    std::vector<ProcessMemory> topApps_;
    bool topAppsListed_ = false;
    ScanPhase purgePhase_ = ScanPhase::idle;
    std::optional<ByteCount> memoryFreedByPurge_;
    bool memoryViewVisible_ = false;
    std::function<bool()> isDryRun_ = [] { return false; };
    ShowError showError_ = [](const QString&, std::optional<AlertAction>) {};
    std::optional<SystemSample> lastSample_;
    // Each kind of alert at most once in six hours.
    MenuAlerts menuAlerts_{21600};
    CheckupSchedule schedule_;
    bool menuAlertsEnabled_;

    // The loop.
    bool loopStarted_ = false;
    std::int64_t ticks_ = 0;
    BackgroundAction backgroundAction_;
    std::unique_ptr<NoticeTimer> loopTimer_;
    std::unique_ptr<NoticeTimer> quitTimer_;
    QFutureWatcher<void> backgroundWatcher_;

    // The top applications: one listing at a time; calls meanwhile wait for the one after it.
    bool listing_ = false;
    std::vector<std::shared_ptr<QPromise<void>>> listingWaiters_;
    std::vector<std::shared_ptr<QPromise<void>>> nextListingWaiters_;

    // Last member: its destructor waits for the workers, which read the members above.
    QThreadPool workers_;
};

// A rate as a file-style byte count per second: 1536.9 gives "1.5 kB/s". The value is truncated to whole
// bytes; one that is not finite or negative reads as 0.
QString rateText(const Localizer& t, double bytesPerSecond);

} // namespace sorvane
