#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "app/checkup/HealthModel.hpp"
#include "app/kit/TransientNotice.hpp"
#include "app/model/Settings.hpp"
#include "app/model/SettingsStore.hpp"
#include "app/monitor/MonitorModel.hpp"
#include "cleanup/CleanupResult.hpp"
#include "cleanup/ScoreHistory.hpp"
#include "core/ByteCount.hpp"
#include "core/CancelFlag.hpp"
#include "core/ScanPhase.hpp"
#include "platform/qt/Notifying.hpp"
#include "scanning/CheckupFinding.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// The health checkup: runs the junk, startup-item, application and health scans together, derives the
// findings and the health score from what those models then hold, fixes what it can, keeps the user's
// dismissed findings and records each finished checkup's score. It also runs the background checks the
// monitor loop asks for. It scans nothing itself. Lives on the main thread for the whole program.
//
// Setters store an equal value without notifying; `ignore` and `unignore` always notify. The findings
// and the score are kept and worked out again when an input changes (`inputsChanged`), not on a read.
class CheckupModel final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application model")
    // Raw ScanPhase: "idle", "working", "done".
    Q_PROPERTY(QString phase READ phaseRaw NOTIFY checkupPhaseChanged)
    Q_PROPERTY(bool done READ isDone NOTIFY checkupPhaseChanged)
    Q_PROPERTY(bool working READ isWorking NOTIFY checkupPhaseChanged)
    Q_PROPERTY(double progress READ checkupProgress NOTIFY checkupProgressChanged)
    Q_PROPERTY(QString stepKey READ checkupStepKey NOTIFY checkupStepKeyChanged)
    // Invalid when no checkup has finished yet.
    Q_PROPERTY(QDateTime lastCheckup READ lastCheckupDate NOTIFY lastCheckupChanged)
    Q_PROPERTY(bool isFixing READ isFixing NOTIFY isFixingChanged)
    Q_PROPERTY(int score READ score NOTIFY scoreChanged)
    // Raw texts of the current findings, dismissed ones included, in case order.
    Q_PROPERTY(QStringList findings READ findingsRaw NOTIFY findingsChanged)
    // How many current findings are neither dismissed nor fixed.
    Q_PROPERTY(int openFindingCount READ openFindingCount NOTIFY openFindingCountChanged)
    Q_PROPERTY(QStringList fixed READ fixedRaw NOTIFY fixedChanged)
    Q_PROPERTY(QStringList skippedFixes READ skippedFixesRaw NOTIFY skippedFixesChanged)
    Q_PROPERTY(QStringList ignoredFindings READ ignoredFindingsRaw NOTIFY ignoredFindingsChanged)
    Q_PROPERTY(sorvane::TransientNotice* checkupCancelled READ checkupCancelled CONSTANT)

public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // What the model drives and reads of the other feature models; the application model lends them.
    // Until it does, each answers as written beside it. Called on the main thread.
    struct Sources {
        // The scans of one checkup; each finishes when its model holds the result. Ready at once.
        std::function<QFuture<void>()> scanJunk = [] { return QtFuture::makeReadyFuture(); };
        std::function<QFuture<void>()> scanStartup = [] { return QtFuture::makeReadyFuture(); };
        std::function<QFuture<void>()> scanApps = [] { return QtFuture::makeReadyFuture(); };
        // Asks the junk scan to stop; nothing.
        std::function<void()> cancelJunkScan = [] {};
        // The selected junk; nothing.
        std::function<ByteCount()> junkSelectedBytes = [] { return ByteCount::zero; };
        // Cleans the selected junk, sending to the Trash what would be deleted, without a rescan.
        // Finishes with what the clean did, or none when it was dropped (a clean was running). None.
        std::function<QFuture<std::optional<CleanupResult>>()> cleanJunk = [] {
            return QtFuture::makeReadyFuture(std::optional<CleanupResult>());
        };
        // false
        std::function<bool()> isDryRun = [] { return false; };
        // The latest scans' lists; empty.
        std::function<std::vector<StartupItem>()> startupItems = [] { return std::vector<StartupItem>{}; };
        std::function<std::vector<InstalledApp>()> installedApps = [] { return std::vector<InstalledApp>{}; };
        // false
        std::function<bool()> isHelperEnabled = [] { return false; };
        // Removes one startup item and scans again; ready at once.
        std::function<QFuture<void>(const StartupItem&)> removeStartupItem = [](const StartupItem&) {
            return QtFuture::makeReadyFuture();
        };
        // The applications using most memory, read again; nothing.
        std::function<void()> refreshTopApps = [] {};
        // The application's helper and Full Disk Access status; nothing.
        std::function<void()> refreshStatus = [] {};
        // true
        std::function<bool()> hasFullDiskAccess = [] { return true; };
        // The key itself, for all three.
        std::function<QString(const QString& key)> translate = [](const QString& key) { return key; };
        std::function<QString(const QString& key, ByteCount bytes)> translateBytes =
            [](const QString& key, ByteCount) { return key; };
        std::function<QString(const QString& key, qint64 count)> translateCount =
            [](const QString& key, qint64) { return key; };
    };

    // The model reads "lastCheckup" and "ignoredFindings" now. The health and monitor models, the store
    // and the notifier must outlive it.
    CheckupModel(HealthModel& health, MonitorModel& monitor, SettingsStore& defaults, ScoreHistory scoreHistory,
                 bool inertMode, Notifying& notifier, Clock now = &std::chrono::system_clock::now,
                 QObject* parent = nullptr);
    ~CheckupModel() override;
    Q_DISABLE_COPY_MOVE(CheckupModel)

    void setSources(Sources sources);

    // The findings the checkup fixes by itself.
    static const CheckupFindingSet& autoFixable();

    [[nodiscard]] ScanPhase checkupPhase() const { return phase_; }
    [[nodiscard]] double checkupProgress() const { return progress_; }
    [[nodiscard]] const QString& checkupStepKey() const { return stepKey_; }
    [[nodiscard]] const std::optional<QDateTime>& lastCheckup() const { return lastCheckup_; }
    [[nodiscard]] const CheckupFindingSet& fixed() const { return fixed_; }
    [[nodiscard]] const CheckupFindingSet& skippedFixes() const { return skippedFixes_; }
    void setSkippedFixes(const CheckupFindingSet& value);
    [[nodiscard]] bool isFixing() const { return isFixing_; }
    [[nodiscard]] const CheckupFindingSet& ignoredFindings() const { return ignoredFindings_; }
    [[nodiscard]] double junkFraction() const { return junkFraction_; }
    [[nodiscard]] double appsFraction() const { return appsFraction_; }
    [[nodiscard]] bool startupFinished() const { return startupFinished_; }
    [[nodiscard]] TransientNotice* checkupCancelled() const { return checkupCancelled_; }
    [[nodiscard]] const std::shared_ptr<CancelFlag>& checkupFlag() const { return checkupFlag_; }
    [[nodiscard]] bool inertMode() const { return inertMode_; }

    // The current findings in case order, dismissed ones included; none before a checkup has finished.
    [[nodiscard]] const std::vector<CheckupFinding>& findings() const { return findings_; }
    // From 0 to 100, from what the other models hold now, whatever the phase.
    [[nodiscard]] int score() const { return score_; }
    // Findings that are neither dismissed nor fixed.
    [[nodiscard]] int openFindingCount() const;
    // The latest startup-item and application scans' lists, as the findings read them.
    [[nodiscard]] std::vector<StartupItem> startupItems() const { return sources_.startupItems(); }
    [[nodiscard]] std::vector<InstalledApp> installedApps() const { return sources_.installedApps(); }
    // The start-up drive is short of room: under a tenth free, or under 10 GB.
    [[nodiscard]] bool lowDiskSpace() const;

    // Progress inputs, fed by the scanning models whether or not a checkup runs.
    void setJunkFraction(double fraction);
    void setAppsProgress(std::int64_t done, std::int64_t total);
    void setStartupFinished(bool finished);
    void updateProgress();

    // One checkup. A call while one works joins it and finishes with it. Finishes once the checkup is
    // done, or its state before it restored after a cancel.
    Q_INVOKABLE QFuture<void> run();
    // Stops a running checkup at its next checkpoint; only the junk scan is told to stop at once.
    Q_INVOKABLE void cancel();
    // Cleans the junk and removes the broken startup items, unless the user unticked them. A call while
    // one runs does nothing.
    Q_INVOKABLE QFuture<void> fixAll();
    void ignore(CheckupFinding finding);
    void unignore(CheckupFinding finding);
    // The monitor loop's periodic work: the health readings, the low-disk and memory notifications, the
    // first launch and the scheduled checkup. Finishes when all of it is over.
    QFuture<void> backgroundTick();

    // The findings and the score depend on the other models; their wiring calls this on every change,
    // and `readingsChanged` passes it on to whatever shows those readings.
    void inputsChanged();

    // For QML, where findings travel as their raw texts; unknown texts change nothing.
    Q_INVOKABLE void ignore(const QString& finding);
    Q_INVOKABLE void unignore(const QString& finding);
    Q_INVOKABLE void setFixSkipped(const QString& finding, bool skipped);
    [[nodiscard]] QString phaseRaw() const;
    [[nodiscard]] bool isDone() const { return phase_ == ScanPhase::done; }
    [[nodiscard]] bool isWorking() const { return phase_ == ScanPhase::working; }
    [[nodiscard]] QDateTime lastCheckupDate() const { return lastCheckup_.value_or(QDateTime()); }
    [[nodiscard]] QStringList findingsRaw() const;
    [[nodiscard]] QStringList fixedRaw() const;
    [[nodiscard]] QStringList skippedFixesRaw() const;
    [[nodiscard]] QStringList ignoredFindingsRaw() const;

signals:
    void checkupPhaseChanged();
    void checkupProgressChanged();
    void checkupStepKeyChanged();
    void lastCheckupChanged();
    void fixedChanged();
    void skippedFixesChanged();
    void isFixingChanged();
    void ignoredFindingsChanged();
    void junkFractionChanged();
    void appsFractionChanged();
    void startupFinishedChanged();
    void findingsChanged();
    void scoreChanged();
    void openFindingCountChanged();
    void readingsChanged();

private:
    // What a cancelled checkup puts back.
    struct Saved {
        ScanPhase phase;
        CheckupFindingSet fixed;
        CheckupFindingSet skippedFixes;
        double progress;
        QString stepKey;
    };
    using Promise = std::shared_ptr<QPromise<void>>;

    void afterScans(const Saved& saved);
    void finishRun(const Saved& saved);
    // True, after restoring, when the checkup was cancelled.
    bool restoreIfCancelled(const Saved& saved);
    void endRun();
    void fixNext(std::shared_ptr<std::vector<CheckupFinding>> pending, std::shared_ptr<bool> junkCleaned,
                 Promise promise);
    void removeStartupItems(std::shared_ptr<std::vector<StartupItem>> items, std::function<void()> then);
    void postAlerts();
    void runScheduledCheckup(Promise promise);

    void setPhase(ScanPhase value);
    void setProgress(double value);
    void setStepKey(const QString& value);
    void setLastCheckup(const std::optional<QDateTime>& value);
    void setFixed(const CheckupFindingSet& value);
    void setIsFixing(bool value);
    void setJunkFractionValue(double value);
    void setAppsFractionValue(double value);
    void setStartupFinishedValue(bool value);
    void saveIgnoredFindings();
    [[nodiscard]] std::vector<CheckupFinding> evaluateFindings() const;
    [[nodiscard]] int evaluateScore() const;

    HealthModel& health_;
    MonitorModel& monitor_;
    Settings defaults_;
    ScoreHistory scoreHistory_;
    bool inertMode_;
    Notifying& notifier_;
    Clock now_;
    Sources sources_;

    ScanPhase phase_ = ScanPhase::idle;
    double progress_ = 0;
    QString stepKey_ = QStringLiteral("checkup.step.junk");
    std::optional<QDateTime> lastCheckup_;
    CheckupFindingSet fixed_;
    CheckupFindingSet skippedFixes_;
    bool isFixing_ = false;
    CheckupFindingSet ignoredFindings_;
    double junkFraction_ = 0;
    double appsFraction_ = 0;
    bool startupFinished_ = false;
    TransientNotice* checkupCancelled_;
    std::shared_ptr<CancelFlag> checkupFlag_ = std::make_shared<CancelFlag>();

    std::vector<CheckupFinding> findings_;
    int score_ = 100;
    int openFindingCount_ = 0;
    // The running checkup's promise, which a second `run` joins.
    Promise running_;
    // Counts the checkups that reached the end, so the scheduled one knows whether its own did.
    std::int64_t completedRuns_ = 0;
};

} // namespace sorvane
