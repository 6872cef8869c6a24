/*
 * Runs a checkup as a chain of futures: run starts four scans together, afterScans waits for them
 * and reads the Wi-Fi again, and finishRun records the outcome. Each of these later stages first
 * asks restoreIfCancelled whether to roll back instead. Findings, score and open count are cached,
 * and inputsChanged works them out again, so code that changes something they depend on has to
 * call it afterwards. fixAll works through a queue one fix at a time, and backgroundTick may lead
 * into a scheduled run. Shared promises carry completion to the callers, so a new branch in a
 * chain must finish its promise or pass it on.
 */
#include "app/checkup/CheckupModel.hpp"

#include <algorithm>
#include <utility>

#include <QList>
#include <QLoggingCategory>
#include <QTimer>

#include "app/model/FeatureServices.hpp"
#include "core/RawEnum.hpp"
#include "scanning/AppInventoryRules.hpp"
#include "scanning/CheckupFindings.hpp"
#include "scanning/CheckupFixing.hpp"
#include "scanning/CheckupInputs.hpp"
#include "scanning/CheckupProgress.hpp"
#include "scanning/CheckupSchedule.hpp"
#include "scanning/CheckupScoring.hpp"
#include "scanning/HealthScore.hpp"
#include "scanning/StartupItems.hpp"

namespace sorvane {
namespace {

Q_LOGGING_CATEGORY(stateLog, "state")

// The closing pause with a full ring, so that the user sees the checkup end.
constexpr auto closingPause = std::chrono::milliseconds(250);
// Decimal bytes. This floor matters on drives under 100 GB; on larger ones the tenth-free rule in
// lowDiskSpace is reached first.
constexpr std::int64_t lowDiskBytes = 10'000'000'000;

// The length is passed along because a string_view need not end in a null character.
QString rawText(auto value) {
    const std::string_view raw = toRaw(value);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

QStringList rawTexts(const CheckupFindingSet& set) {
    QStringList list;
    for (const CheckupFinding finding : set) list.append(rawText(finding));
    return list;
}

// Precision below a millisecond is dropped, so a time sent through dateOf and timeOf can come back
// slightly earlier.
QDateTime dateOf(std::chrono::system_clock::time_point time) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

std::chrono::system_clock::time_point timeOf(const QDateTime& date) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(date.toMSecsSinceEpoch()));
}

// Shared because QPromise can only be moved, while the continuations that finish it are copied,
// for example into the std::function that removeStartupItems takes.
std::shared_ptr<QPromise<void>> startedPromise() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

} // namespace

// The stored values go straight into the members without signals, since nothing outside can be
// connected yet. Until setSources is called, the findings and score rest on the default answers in
// Sources.
CheckupModel::CheckupModel(HealthModel& health, MonitorModel& monitor, SettingsStore& defaults,
                           ScoreHistory scoreHistory, bool inertMode, Notifying& notifier, Clock now,
                           QObject* parent)
    : QObject(parent), health_(health), monitor_(monitor), defaults_(defaults),
      scoreHistory_(std::move(scoreHistory)), inertMode_(inertMode), notifier_(notifier), now_(std::move(now)),
      checkupCancelled_(new TransientNotice(this)) {
    lastCheckup_ = defaults_.lastCheckup();
    ignoredFindings_ = defaults_.ignoredFindings();
    // Only the health model is connected here. Changes in the monitor model or behind the sources
    // take effect when inputsChanged is called from elsewhere.
    for (auto signal : {&HealthModel::driveChanged, &HealthModel::batteryChanged, &HealthModel::wifiChanged,
                        &HealthModel::diskWarningsChanged})
        connect(&health_, signal, this, &CheckupModel::inputsChanged);
    inputsChanged();
}

CheckupModel::~CheckupModel() = default;

void CheckupModel::setSources(Sources sources) {
    sources_ = std::move(sources);
    // The new sources may answer differently at once, so the cached results of the old ones are
    // replaced here.
    inputsChanged();
}

const CheckupFindingSet& CheckupModel::autoFixable() {
    return CheckupFixing::autoFixable();
}

// ---- Progress ----

void CheckupModel::setJunkFraction(double fraction) {
    setJunkFractionValue(fraction);
    updateProgress();
}

void CheckupModel::setAppsProgress(std::int64_t done, std::int64_t total) {
    setAppsFractionValue(applicationScanFraction(done, total));
    updateProgress();
}

void CheckupModel::setStartupFinished(bool finished) {
    setStartupFinishedValue(finished);
    updateProgress();
}

void CheckupModel::updateProgress() {
    // The ring and the step text come from the same three inputs and are updated together, so that
    // they describe the same moment.
    setProgress(CheckupProgress::fraction(startupFinished_, junkFraction_, appsFraction_));
    setStepKey(QString::fromStdString(CheckupProgress::stepKey(startupFinished_, junkFraction_, appsFraction_)));
}

// ---- One checkup ----

QFuture<void> CheckupModel::run() {
    // Joining keeps the one cancel flag and the state saved by the first call: a second run would save
    // "working" as the state to go back to and clear a cancel already asked for.
    if (running_) return running_->future();
    // Set before the first signal below, so that a handler calling run again joins this checkup
    // instead of starting another.
    running_ = startedPromise();
    // Held locally because endRun empties running_; the return below must not depend on how far
    // the chain has got.
    const QFuture<void> future = running_->future();
    // Cleared before any signal goes out: an old cancel cannot end this run, and one asked for by
    // a handler below is kept.
    checkupFlag_->reset();
    // Must be taken before the resets that follow, or a cancel would restore the emptied state.
    const Saved saved{phase_, fixed_, skippedFixes_, progress_, stepKey_};
    setPhase(ScanPhase::working);
    setFixed({});
    setSkippedFixes({});
    setJunkFractionValue(0);
    setAppsFractionValue(0);
    setStartupFinishedValue(false);
    // The three value setters leave the ring alone, so it is worked out once, after all of them
    // are reset.
    updateProgress();
    sources_.refreshStatus();

    // The scans run side by side and may finish in any order; the next stage starts when the last
    // one has ended.
    QList<QFuture<void>> scans{sources_.scanJunk(), sources_.scanStartup(), sources_.scanApps(),
                                     health_.refresh()};
    // The saved state is captured by value because this function has returned long before a scan
    // ends.
    QtFuture::whenAll(scans.begin(), scans.end()).then(this, [this, saved](const QList<QFuture<void>>&) {
        afterScans(saved);
    });
    return future;
}

// Changes no state itself. The flag is looked at after the scans, after the Wi-Fi reading and
// after the closing pause, so the other scans run to their end first. Without a running checkup
// the flag just stays set until the next run resets it.
void CheckupModel::cancel() {
    checkupFlag_->cancel();
    sources_.cancelJunkScan();
}

bool CheckupModel::restoreIfCancelled(const Saved& saved) {
    if (!checkupFlag_->isCancelled()) return false;
    setFixed(saved.fixed);
    setSkippedFixes(saved.skippedFixes);
    setJunkFractionValue(0);
    setAppsFractionValue(0);
    setStartupFinishedValue(false);
    // Progress and step are put back directly, not through updateProgress, which would derive them
    // from the zeros above. If the ring stood at 1 before this run, it returns to 1 although the
    // fractions are 0.
    setProgress(saved.progress);
    setStepKey(saved.stepKey);
    // The phase comes after the other values, so that whoever reacts to it already reads the
    // restored ones.
    setPhase(saved.phase);
    checkupCancelled_->show();
    qCDebug(stateLog).noquote() << "checkup: cancelled";
    // Last, so that callers waiting on the future find everything restored.
    endRun();
    return true;
}

void CheckupModel::afterScans(const Saved& saved) {
    if (restoreIfCancelled(saved)) return;
    // Not waited for, unlike the Wi-Fi reading below, which the findings and the score use.
    sources_.refreshTopApps();
    health_.refreshWiFi().then(this, [this, saved] {
        if (restoreIfCancelled(saved)) return;
        // Set directly, so the ring is full whatever the separate fractions last reported.
        setProgress(1);
        QTimer::singleShot(closingPause, this, [this, saved] { finishRun(saved); });
    });
}

void CheckupModel::finishRun(const Saved& saved) {
    // A cancel during the closing pause still counts; after this check the checkup can no longer
    // be undone.
    if (restoreIfCancelled(saved)) return;
    // Read once, so that the last checkup's date and the history entry carry the same time.
    const auto now = now_();
    setLastCheckup(dateOf(now));
    // In inert mode the date and the score change in memory but are not stored.
    if (!inertMode_) defaults_.setLastCheckup(*lastCheckup_);
    // This also runs inputsChanged, so the score appended below is freshly worked out.
    setPhase(ScanPhase::done);
    if (!inertMode_) {
        // A score that cannot be stored is only missing from the report.
        (void)scoreHistory_.append({.date = now, .score = score_});
    }
    // Must come before endRun, because runScheduledCheckup compares this count once the future
    // finishes.
    ++completedRuns_;
    qCDebug(stateLog).noquote() << "checkup: done";
    endRun();
}

void CheckupModel::endRun() {
    // Taken first, so that whoever the finish wakes may start the next checkup.
    const Promise promise = std::exchange(running_, nullptr);
    if (promise) promise->finish();
}

// ---- Findings and score ----

bool CheckupModel::lowDiskSpace() const {
    const auto& drive = health_.drive();
    // Without a drive reading, or with a capacity of zero, nothing is reported; this also prevents
    // a division by zero.
    if (!drive || drive->capacity.bytes <= 0) return false;
    const double free = static_cast<double>(drive->available.bytes) / static_cast<double>(drive->capacity.bytes);
    // Either rule is enough. With 40 GB free of 500 GB the share is 0.08, which is low; with 8 GB
    // free of 50 GB the share is 0.16, but the byte floor makes it low.
    return free < 0.1 || drive->available.bytes < lowDiskBytes;
}

std::vector<CheckupFinding> CheckupModel::evaluateFindings() const {
    // Fetched once, so that the suspicious and the broken count describe the same list.
    const auto startup = sources_.startupItems();
    const auto& wifi = health_.wifi();
    const auto& battery = health_.battery();
    // A missing Wi-Fi or battery reading counts as no problem, and a missing drive is passed on as
    // no status. Dismissed and fixed findings are not considered here, so they stay in the list.
    CheckupInputs inputs{
        .checkupDone = phase_ == ScanPhase::done,
        .junkBytes = sources_.junkSelectedBytes().bytes,
        .wifiUnsafe = wifi && (wifi->protection == WiFiProtection::open || wifi->protection == WiFiProtection::weak),
        .diskWarningsEnabled = health_.diskWarnings(),
        .diskStatus = health_.drive() ? std::optional(health_.drive()->status) : std::nullopt,
        .batteryNeedsService = battery && battery->condition == BatteryHealth::Condition::serviceRecommended,
        .lowDiskSpace = lowDiskSpace(),
        .suspiciousStartupCount = static_cast<std::int64_t>(StartupItems::suspicious(startup).size()),
        .brokenStartupCount = static_cast<std::int64_t>(StartupItems::broken(startup).size()),
        .unusedAppsCount =
            static_cast<std::int64_t>(AppInventoryRules::unusedApps(sources_.installedApps(), now_()).size()),
        .hasFullDiskAccess = sources_.hasFullDiskAccess(),
        .memoryPressure = monitor_.memory().pressure,
    };
    return CheckupFindings::evaluate(inputs);
}

// Uses much the same readings as evaluateFindings but not the phase, so a score exists before the
// first checkup. Unlike the findings, it also takes in what is fixed and dismissed.
int CheckupModel::evaluateScore() const {
    const auto startup = sources_.startupItems();
    const auto& wifi = health_.wifi();
    const auto inputs = CheckupScoring::healthInputs(
        sources_.junkSelectedBytes(), fixed_, ignoredFindings_,
        static_cast<std::int64_t>(StartupItems::suspicious(startup).size()),
        static_cast<std::int64_t>(StartupItems::broken(startup).size()), monitor_.memory().pressure,
        !sources_.hasFullDiskAccess(),
        static_cast<std::int64_t>(AppInventoryRules::unusedApps(sources_.installedApps(), now_()).size()),
        health_.drive() ? health_.drive()->status : DriveStatus::unknown, health_.diskWarnings(), lowDiskSpace(),
        wifi && (wifi->protection == WiFiProtection::open || wifi->protection == WiFiProtection::weak));
    return static_cast<int>(HealthScore::score(inputs));
}

// Counts afresh on each call; the member openFindingCount_ serves only to notice a change. With
// four findings, one dismissed and another fixed, the result is 2; a finding that is both is left
// out once.
int CheckupModel::openFindingCount() const {
    return static_cast<int>(std::ranges::count_if(findings_, [this](CheckupFinding finding) {
        return !ignoredFindings_.contains(finding) && !fixed_.contains(finding);
    }));
}

// The findings come first because the open count is taken from them. Each value is stored before
// its signal, so handlers read the new one. readingsChanged goes out even when all three are
// unchanged, since a reading shown elsewhere may still differ.
void CheckupModel::inputsChanged() {
    auto findings = evaluateFindings();
    if (findings != findings_) {
        findings_ = std::move(findings);
        emit findingsChanged();
    }
    if (const int score = evaluateScore(); score != score_) {
        score_ = score;
        emit scoreChanged();
    }
    if (const int open = openFindingCount(); open != openFindingCount_) {
        openFindingCount_ = open;
        emit openFindingCountChanged();
    }
    emit readingsChanged();
}

// ---- Dismissed findings ----

void CheckupModel::ignore(CheckupFinding finding) {
    ignoredFindings_.insert(finding);
    emit ignoredFindingsChanged();
    saveIgnoredFindings();
    // A dismissal leaves the list of findings as it is but can change the score and the open
    // count.
    inputsChanged();
}

void CheckupModel::unignore(CheckupFinding finding) {
    ignoredFindings_.erase(finding);
    emit ignoredFindingsChanged();
    saveIgnoredFindings();
    inputsChanged();
}

void CheckupModel::saveIgnoredFindings() {
    defaults_.setIgnoredFindings(ignoredFindings_);
}

// ---- Fix all ----

QFuture<void> CheckupModel::fixAll() {
    // A second call gets a finished future straight away; it does not wait for the running fixes,
    // as a second run would.
    if (isFixing_) return QtFuture::makeReadyFuture();
    setIsFixing(true);
    CheckupFindingSet current;
    for (const CheckupFinding finding : findings_) {
        if (!ignoredFindings_.contains(finding)) current.insert(finding);
    }
    // The queue is settled here: ticking or unticking a finding later does not change the fixes
    // already under way.
    auto pending = std::make_shared<std::vector<CheckupFinding>>(
        CheckupFixing::pendingFixes(current, fixed_, skippedFixes_));
    auto promise = startedPromise();
    // The flag is shared because each step's continuation holds its own copy of the pointer and
    // the last step has to see what the junk step wrote.
    fixNext(std::move(pending), std::make_shared<bool>(false), promise);
    return promise->future();
}

// Takes one finding off the queue, fixes it and calls itself again when that is over, so fixes
// never overlap. The empty queue is the end of the chain, where the promise is finished.
void CheckupModel::fixNext(std::shared_ptr<std::vector<CheckupFinding>> pending,
                           std::shared_ptr<bool> junkCleaned, Promise promise) {
    if (pending->empty()) {
        const auto finish = [this, promise] {
            setIsFixing(false);
            promise->finish();
        };
        // Cleaning does not rescan, so the junk figures are brought up to date here, before the
        // fixing state ends. A dry run left the disk as it was and needs no new scan.
        if (*junkCleaned && !sources_.isDryRun()) {
            sources_.scanJunk().then(this, finish);
            return;
        }
        finish();
        return;
    }
    const CheckupFinding next = pending->front();
    pending->erase(pending->begin());
    if (next == CheckupFinding::junk) {
        sources_.cleanJunk().then(
            this, [this, pending, junkCleaned, promise](const QFuture<std::optional<CleanupResult>>& clean) {
                // A future can end without a result, and reading one then would be invalid; that
                // case is treated like a dropped clean.
                const std::optional<CleanupResult> result =
                    clean.resultCount() > 0 ? clean.result() : std::optional<CleanupResult>();
                // A dropped clean, a dry run or one that removed nothing fixed nothing: the finding
                // stays open instead of showing done over junk still on disk.
                *junkCleaned = result.has_value();
                // Stricter than the flag above: a clean that ran but removed 0 items still leads
                // to a rescan, yet the finding is not marked as fixed.
                if (result && result->removedItems > 0 && !sources_.isDryRun()) {
                    // Changed as a copy, because setFixed compares with the stored set to decide
                    // whether to signal.
                    CheckupFindingSet fixed = fixed_;
                    fixed.insert(CheckupFinding::junk);
                    setFixed(fixed);
                }
                fixNext(pending, junkCleaned, promise);
            });
        return;
    }
    // Any finding other than junk is handled as broken startup items. They are not added to
    // fixed_; the finding goes away once a new scan no longer lists them.
    auto items = std::make_shared<std::vector<StartupItem>>(
        StartupItems::removableBroken(sources_.startupItems(), sources_.isHelperEnabled()));
    removeStartupItems(std::move(items), [this, pending, junkCleaned, promise] {
        fixNext(pending, junkCleaned, promise);
    });
}

// Removes the items strictly one after another and calls `then` once, when none are left, also for
// a list that was empty from the start.
void CheckupModel::removeStartupItems(std::shared_ptr<std::vector<StartupItem>> items, std::function<void()> then) {
    if (items->empty()) {
        then();
        return;
    }
    // Copied before the erase, which would leave a reference pointing at a removed element.
    const StartupItem item = items->front();
    items->erase(items->begin());
    sources_.removeStartupItem(item).then(this, [this, items, then] { removeStartupItems(items, then); });
}

// ---- Background checks ----

QFuture<void> CheckupModel::backgroundTick() {
    auto promise = startedPromise();
    health_.refresh().then(this, [this, promise] {
        // Comes after the refresh, so that the low-disk alert rests on the new drive reading.
        postAlerts();
        // Written once. It gives the schedule a starting point when no checkup has finished yet.
        if (!defaults_.hasFirstLaunch()) defaults_.setFirstLaunch(dateOf(now_()));
        std::optional<QDateTime> reference = lastCheckup_ ? lastCheckup_ : defaults_.firstLaunch();
        const auto referenceTime = reference ? std::optional(timeOf(*reference)) : std::nullopt;
        // While a checkup is already working, the tick ends without starting or joining one.
        if (isDue(monitor_.schedule(), referenceTime, now_()) && phase_ != ScanPhase::working) {
            // The promise is handed over and finished there, so the tick lasts as long as the
            // checkup.
            runScheduledCheckup(promise);
            return;
        }
        promise->finish();
    });
    return promise->future();
}

void CheckupModel::postAlerts() {
    // With alerts turned off, the monitor is not even asked which ones are due.
    if (!monitor_.menuAlertsEnabled()) return;
    const auto kinds = monitor_.dueAlerts(lowDiskSpace(), monitor_.memory().pressure);
    for (const MenuAlerts::Kind kind : kinds) {
        switch (kind) {
        case MenuAlerts::Kind::lowDisk:
            notifier_.post(sources_.translate(QStringLiteral("notify.lowDisk")),
                           sources_.translateBytes(QStringLiteral("notify.lowDisk.detail"),
                                                   health_.drive() ? health_.drive()->available : ByteCount::zero));
            break;
        case MenuAlerts::Kind::memoryPressure:
            notifier_.post(sources_.translate(QStringLiteral("notify.memory")),
                           sources_.translate(QStringLiteral("notify.memory.detail")));
            break;
        }
    }
}

void CheckupModel::runScheduledCheckup(Promise promise) {
    // If the count is 3 before the run and 4 after it, the checkup finished and is announced;
    // after a cancel it is still 3.
    const std::int64_t completedBefore = completedRuns_;
    run().then(this, [this, promise, completedBefore] {
        // A cancelled checkup has no outcome to tell.
        if (completedRuns_ > completedBefore) {
            // Looks at dismissals only; run emptied the fixed set when it started.
            const auto open = std::ranges::count_if(
                findings_, [this](CheckupFinding finding) { return !ignoredFindings_.contains(finding); });
            // No open finding gives the all-clear text, exactly one the singular text, and two or
            // more the text with the count.
            QString body;
            if (open == 0)
                body = sources_.translate(QStringLiteral("checkup.great"));
            else if (open == 1)
                body = sources_.translateCount(QStringLiteral("checkup.oneThing"), 1);
            else
                body = sources_.translateCount(QStringLiteral("checkup.things"), open);
            notifier_.post(sources_.translate(QStringLiteral("notify.checkup")), body);
        }
        // Reached after a cancel too, so the background tick does not stay unfinished.
        promise->finish();
    });
}

// ---- Setters ----

void CheckupModel::setPhase(ScanPhase value) {
    if (phase_ == value) return;
    phase_ = value;
    qCDebug(stateLog).noquote() << "checkup phase:" << rawText(value);
    // Sent before the findings are worked out again, so a handler of this signal still reads the
    // old ones; findingsChanged follows if they differ.
    emit checkupPhaseChanged();
    inputsChanged();
}

void CheckupModel::setProgress(double value) {
    if (progress_ == value) return;
    progress_ = value;
    emit checkupProgressChanged();
}

void CheckupModel::setStepKey(const QString& value) {
    if (stepKey_ == value) return;
    stepKey_ = value;
    emit checkupStepKeyChanged();
}

void CheckupModel::setLastCheckup(const std::optional<QDateTime>& value) {
    if (lastCheckup_ == value) return;
    lastCheckup_ = value;
    emit lastCheckupChanged();
}

void CheckupModel::setFixed(const CheckupFindingSet& value) {
    if (fixed_ == value) return;
    fixed_ = value;
    emit fixedChanged();
    // Fixed findings count towards the score and the open count, so both are worked out again.
    inputsChanged();
}

// Does not call inputsChanged, because neither the findings, the score nor the open count depends
// on the unticked fixes.
void CheckupModel::setSkippedFixes(const CheckupFindingSet& value) {
    if (skippedFixes_ == value) return;
    skippedFixes_ = value;
    emit skippedFixesChanged();
}

void CheckupModel::setIsFixing(bool value) {
    if (isFixing_ == value) return;
    isFixing_ = value;
    emit isFixingChanged();
}

// Stores and signals without touching the ring, so that run and restoreIfCancelled can reset all
// three inputs without passing through values in between.
void CheckupModel::setJunkFractionValue(double value) {
    if (junkFraction_ == value) return;
    junkFraction_ = value;
    emit junkFractionChanged();
}

void CheckupModel::setAppsFractionValue(double value) {
    if (appsFraction_ == value) return;
    appsFraction_ = value;
    emit appsFractionChanged();
}

void CheckupModel::setStartupFinishedValue(bool value) {
    if (startupFinished_ == value) return;
    startupFinished_ = value;
    emit startupFinishedChanged();
}

// ---- QML ----

void CheckupModel::ignore(const QString& finding) {
    // The converted value selects the overload that takes a CheckupFinding, which does the work.
    if (const auto value = fromRaw<CheckupFinding>(finding.toStdString())) ignore(*value);
}

void CheckupModel::unignore(const QString& finding) {
    if (const auto value = fromRaw<CheckupFinding>(finding.toStdString())) unignore(*value);
}

void CheckupModel::setFixSkipped(const QString& finding, bool skipped) {
    const auto value = fromRaw<CheckupFinding>(finding.toStdString());
    if (!value) return;
    // Changed as a copy, so that setSkippedFixes can tell whether anything differs and stays
    // silent when it does not.
    CheckupFindingSet set = skippedFixes_;
    if (skipped)
        set.insert(*value);
    else
        set.erase(*value);
    setSkippedFixes(set);
}

QString CheckupModel::phaseRaw() const {
    return rawText(phase_);
}

QStringList CheckupModel::findingsRaw() const {
    QStringList list;
    for (const CheckupFinding finding : findings_) list.append(rawText(finding));
    return list;
}

QStringList CheckupModel::fixedRaw() const {
    return rawTexts(fixed_);
}

QStringList CheckupModel::skippedFixesRaw() const {
    return rawTexts(skippedFixes_);
}

QStringList CheckupModel::ignoredFindingsRaw() const {
    return rawTexts(ignoredFindings_);
}

} // namespace sorvane
