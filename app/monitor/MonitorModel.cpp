/*
 * Samples the machine in a loop that re-arms itself, and runs application listings, memory purges
 * and quit requests on a worker. Each tick samples, lists the applications while the memory screen
 * is visible, then either pauses at once or first waits for the background action. Worker jobs
 * read the sources or call the helper, then post their result back to the model's thread, where
 * members change and signals are emitted. The setters at the end compare old and new values, so
 * bindings wake only when something differs.
 */
#include "app/monitor/MonitorModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unistd.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>

#include "app/kit/BoottimeTimer.hpp"
#include "app/model/HelperTaskFailure.hpp"
#include "app/model/TextFormatting.hpp"
#include "platform/AppQuitter.hpp"
#include "platform/RegularApps.hpp"
#include "scanning/MemoryMonitor.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(monitorLog, "monitor")

QString rawText(auto value) {
    // A string_view need not end in a null character, so the length is passed along.
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// Rates compare as numbers, so a NaN never equals anything and always notifies.
bool sameRates(const SystemRates& a, const SystemRates& b) {
    return a.cpu == b.cpu && a.bytesInPerSecond == b.bytesInPerSecond && a.bytesOutPerSecond == b.bytesOutPerSecond;
}

} // namespace

MonitorModel::Sources MonitorModel::Sources::system() {
    // The proc and sys paths are left out here and keep their defaults, "/proc" and "/sys".
    return Sources{
        .applicationFolders = RegularApps::systemApplicationFolders(),
        .user = ::getuid(),
        .ownProcess = static_cast<std::int32_t>(::getpid()),
        .makeTimer = [] { return std::make_unique<BoottimeTimer>(); },
        .now = [] { return std::chrono::system_clock::now(); },
    };
}

// Members initialise in the order the class declares them: sources_ comes before memory_ and both
// timers, which read it.
MonitorModel::MonitorModel(HelperConnecting& helper, SettingsStore& defaults, bool inertMode, Sources sources,
                           QObject* parent)
    : QObject(parent), helper_(helper), defaults_(defaults), inertMode_(inertMode), sources_(std::move(sources)),
      memory_(MemoryMonitor::snapshot(sources_.proc)), schedule_(defaults_.schedule()),
      menuAlertsEnabled_(defaults_.menuAlertsEnabled()), loopTimer_(sources_.makeTimer()),
      quitTimer_(sources_.makeTimer()) {
    // With one thread the jobs run one after another, so a listing requested during a purge starts
    // only once the helper has answered.
    workers_.setMaxThreadCount(1);
    connect(&backgroundWatcher_, &QFutureWatcher<void>::finished, this, &MonitorModel::pauseThenTick);
}

MonitorModel::~MonitorModel() {
    loopTimer_->stop();
    quitTimer_->stop();
}

// Arms no timer and lists nothing itself: the next tick sees the new value, and the pause already
// running keeps its length.
void MonitorModel::setMemoryViewVisible(bool value) {
    if (memoryViewVisible_ == value) return;
    memoryViewVisible_ = value;
    emit memoryViewVisibleChanged();
}

void MonitorModel::setSchedule(CheckupSchedule value) {
    // Compared before the assignment overwrites the old value; the store is written even when
    // nothing changed.
    const bool changed = schedule_ != value;
    schedule_ = value;
    defaults_.setSchedule(value);
    if (changed) emit scheduleChanged();
}

void MonitorModel::setMenuAlertsEnabled(bool value) {
    const bool changed = menuAlertsEnabled_ != value;
    menuAlertsEnabled_ = value;
    defaults_.setMenuAlertsEnabled(value);
    if (changed) emit menuAlertsEnabledChanged();
}

QString MonitorModel::purgePhaseRaw() const { return rawText(purgePhase_); }

QString MonitorModel::scheduleRaw() const { return rawText(schedule_); }

void MonitorModel::setScheduleRaw(const QString& raw) {
    if (const auto value = fromRaw<CheckupSchedule>(raw.toStdString())) setSchedule(*value);
}

// ---- The loop ----

void MonitorModel::start(BackgroundAction action) {
    // A second call is ignored together with its action, so two chains of ticks can never run side
    // by side.
    if (loopStarted_) return;
    loopStarted_ = true;
    backgroundAction_ = std::move(action);
    tick();
}

void MonitorModel::tick() {
    sample();
    if (memoryViewVisible_) refreshTopApps();
    // Tested before the increment, so ticks 0, 100, 200 qualify. At 3 seconds a pause that is at
    // least 300 seconds between actions, at 2 seconds at least 200.
    const bool runsAction = ticks_ % backgroundEvery == 0 && !inertMode_ && backgroundAction_;
    ++ticks_;
    if (!runsAction) {
        pauseThenTick();
        return;
    }
    // Nothing is sampled while the action runs, a whole checkup perhaps; the watcher reports a cancelled
    // future as finished too, so the loop never stalls on it.
    backgroundWatcher_.setFuture(backgroundAction_());
}

void MonitorModel::pauseThenTick() {
    loopTimer_->start(memoryViewVisible_ ? visiblePause : pause, [this] { tick(); });
}

void MonitorModel::sample() {
    const SystemSample current = SystemSample::capture(sources_.now(), sources_.proc, sources_.sys);
    // Rates need two samples, so the first call only stores one and leaves rates_ as it was.
    if (lastSample_) setRates(SystemRates(*lastSample_, current));
    lastSample_ = current;
    setMemory(MemoryMonitor::snapshot(sources_.proc));
}

// ---- Top applications ----

QFuture<void> MonitorModel::refreshTopApps() {
    setMemory(MemoryMonitor::snapshot(sources_.proc));
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // A running listing may have read the processes before this call, so its result could be stale
    // for this caller. If A starts a listing and B and C call meanwhile, one second listing
    // finishes both B and C.
    if (listing_) {
        nextListingWaiters_.push_back(std::move(promise));
    } else {
        listingWaiters_.push_back(std::move(promise));
        listTopApps();
    }
    return future;
}

void MonitorModel::listTopApps() {
    listing_ = true;
    QPointer<MonitorModel> self(this);
    // The worker only reads; the waiter lists and listing_ are touched on the model's thread alone
    // and so need no lock.
    workers_.start([this, self] {
        auto apps = readTopApps();
        QMetaObject::invokeMethod(
            this,
            [this, self, apps = std::move(apps)]() mutable {
                if (!self) return;
                setTopApps(std::move(apps));
                // Waiters finish after topApps_ is set, so they find the new list. listing_ is
                // still true here: a refresh requested from a continuation joins
                // nextListingWaiters_ and is picked up just below.
                for (const auto& waiter : std::exchange(listingWaiters_, {})) waiter->finish();
                listing_ = false;
                if (!nextListingWaiters_.empty()) {
                    listingWaiters_ = std::exchange(nextListingWaiters_, {});
                    listTopApps();
                }
            },
            Qt::QueuedConnection);
    });
}

std::vector<ProcessMemory> MonitorModel::readTopApps() const {
    const auto apps = RegularApps::list({.proc = sources_.proc,
                                         .applicationFolders = sources_.applicationFolders,
                                         .user = sources_.user,
                                         .ownProcess = sources_.ownProcess});
    auto top = MemoryMonitor::topProcesses(apps, sources_.proc);
    // Only ever shortens: without the test, resize would pad a list of three with five empty
    // entries.
    if (top.size() > topAppCount) top.resize(topAppCount);
    return top;
}

// ---- Alerts, purge, quit ----

std::vector<MenuAlerts::Kind> MonitorModel::dueAlerts(bool lowDisk, MemorySnapshot::Pressure pressure) {
    // Passing the current time lets the cooldowns be judged against the injected clock.
    auto due = menuAlerts_.due(lowDisk, pressure, sources_.now());
    emit menuAlertsChanged();
    return due;
}

QFuture<void> MonitorModel::freeMemory() {
    if (inertMode_) return QtFuture::makeReadyFuture();
    if (isDryRun_()) {
        // A dry run keeps the amount of the last real purge, if there was one.
        setPurge(ScanPhase::done, memoryFreedByPurge_);
        return QtFuture::makeReadyFuture();
    }
    setPurge(ScanPhase::working, memoryFreedByPurge_);
    // Ticks go on while the helper works and may replace the snapshot, so the figure to beat is taken now,
    // fresh: the published snapshot may lag behind by a change too small to show.
    const ByteCount before = MemoryMonitor::snapshot(sources_.proc).cached;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QPointer<MonitorModel> self(this);
    workers_.start([this, self, promise, before] {
        // The helper's answer is awaited on the worker, which keeps the interface responsive.
        const auto failure = taskFailureOf(helper_.send(HelperRequest::purgeMemory()));
        QMetaObject::invokeMethod(
            this,
            [this, self, promise, before, failure] {
                if (!self) return;
                refreshTopApps();
                if (failure) {
                    qCWarning(monitorLog).noquote()
                        << "memory purge:" << QString::fromStdString(failure->description);
                    setPurge(ScanPhase::done, std::nullopt);
                    showError_(failure->alertKey, std::nullopt);
                } else {
                    const ByteCount after = MemoryMonitor::snapshot(sources_.proc).cached;
                    // If cached memory falls from 900 MB to 300 MB, 600 MB is recorded; if it grew
                    // meanwhile, the amount is zero rather than negative.
                    setPurge(ScanPhase::done, std::max(ByteCount::zero, before - after));
                }
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return promise->future();
}

void MonitorModel::quitApp(int pid) {
    if (inertMode_) return;
    QPointer<MonitorModel> self(this);
    workers_.start([this, self, pid] {
        // The check lists the applications afresh, because topApps_ may be outdated and holds at
        // most eight.
        const auto quit = quitApplication(pid, sources_.user, [this](std::int32_t candidate) {
            const auto apps = RegularApps::list({.proc = sources_.proc,
                                                 .applicationFolders = sources_.applicationFolders,
                                                 .user = sources_.user,
                                                 .ownProcess = sources_.ownProcess});
            return std::ranges::any_of(apps, [&](const auto& app) { return app.pid == candidate; });
        });
        // A refusal is only logged; the delayed refresh follows either way.
        if (!quit) qCInfo(monitorLog) << "not quitting" << pid << static_cast<int>(quit.error());
        QMetaObject::invokeMethod(
            this,
            [this, self] {
                if (!self) return;
                quitTimer_->start(quitRefreshDelay, [this] { refreshTopApps(); });
            },
            Qt::QueuedConnection);
    });
}

// ---- Setters ----

void MonitorModel::setRates(const SystemRates& value) {
    if (sameRates(rates_, value)) return;
    rates_ = value;
    emit ratesChanged();
}

// Compares with the last published snapshot, not the last one read, so a slow drift adds up until
// it shows.
void MonitorModel::setMemory(const MemorySnapshot& value) {
    // A change nobody could see would redraw every screen that shows memory at every tick.
    if (memory_.looksLike(value)) return;
    memory_ = value;
    emit memoryChanged();
}

void MonitorModel::setTopApps(std::vector<ProcessMemory> value) {
    // The first listing notifies even when it is empty and equals the initial topApps_, since
    // topAppsListed_ changes with it.
    if (topAppsListed_ && topApps_ == value) return;
    topAppsListed_ = true;
    topApps_ = std::move(value);
    emit topAppsChanged();
}

// Phase and amount change together under one signal, so a listener never sees "done" with the
// previous amount.
void MonitorModel::setPurge(ScanPhase phase, std::optional<ByteCount> freed) {
    if (purgePhase_ == phase && memoryFreedByPurge_ == freed) return;
    purgePhase_ = phase;
    memoryFreedByPurge_ = freed;
    emit purgeChanged();
}

QString rateText(const Localizer& t, double bytesPerSecond) {
    // The limit converts to 2^63 as a double, so the strict comparison keeps the cast in range.
    // NaN, infinities and anything from 2^63 up give 0, as does 0.7 after truncation.
    const bool fits = std::isfinite(bytesPerSecond) && bytesPerSecond > 0 &&
                      bytesPerSecond < static_cast<double>(std::numeric_limits<std::int64_t>::max());
    const auto bytes = fits ? static_cast<qint64>(std::trunc(bytesPerSecond)) : 0;
    return formatFileBytes(t, bytes) + QStringLiteral("/s");
}

} // namespace sorvane
