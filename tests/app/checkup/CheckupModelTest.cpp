// The checkup model against scans the test finishes by hand, real health and monitor models over a
// temporary settings file, a clock the test sets and a notifier that records what it is given.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include "app/checkup/CheckupModel.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {
namespace {

using namespace std::chrono_literals;

// Joins title and body into one string, so a single comparison checks both and the order of
// posting is kept.
class RecordingNotifier final : public Notifying {
public:
    void post(const QString& title, const QString& body) override { posted.push_back(title + " | " + body); }
    std::vector<QString> posted;
};

// A scan that finishes when the test says so.
struct ManualScan {
    std::shared_ptr<QPromise<void>> promise;
    // Counts over the whole test and is not reset by makeModel(), so expectations on it are
    // totals.
    int starts = 0;
    QFuture<void> start() {
        ++starts;
        // Each start gets a new promise, so finish() ends only the latest scan. A test must wait
        // until a scan has started before finishing it.
        promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise->future();
    }
    void finish() {
        // Before the first start there is no promise, and finishing does nothing.
        if (promise) promise->finish();
    }
};

CleanupResult removedThree() {
    CleanupResult result;
    result.removedItems = 3;
    result.freedBytes = 900;
    return result;
}

// The status is healthy, so only the two sizes can turn this drive into a finding.
DriveReport drive(std::int64_t capacity, std::int64_t available) {
    DriveReport report;
    report.name = "Root";
    report.volumePath = "/";
    report.capacity = ByteCount{capacity};
    report.available = ByteCount{available};
    report.status = DriveStatus::healthy;
    return report;
}

StartupItem startupItem(std::string label, StartupItem::Status status, StartupItem::Scope scope) {
    StartupItem item;
    item.label = label;
    item.plistPath = "/autostart/" + label;
    item.status = status;
    item.scope = scope;
    return item;
}

// The health and monitor models are real, while the checkup model's sources are lambdas that read
// the members below at call time and log into effects. A test can therefore change junkBytes,
// startupItems or now after the model is built. Scans stay pending until they are finished by
// hand, so a test can look at the model halfway through a run.
class CheckupModelTest : public ::testing::Test {
protected:
    CheckupModelTest() {
        // Has to come first: the waits in these tests process Qt events, which needs an
        // application object.
        ensureCoreApplication();
        // The drives reader returns whatever startupDrive holds when it is called, so replacing
        // that member changes the next reading. Battery and Wi-Fi report nothing, which keeps the
        // results independent of the machine running the tests.
        health = std::make_unique<HealthModel>(*store, false,
                                               HealthModel::Readers{
                                                   .drives =
                                                       [this] {
                                                           return HealthModel::DriveReadings{startupDrive, {}};
                                                       },
                                                   .battery = [] { return std::optional<BatteryHealth>(); },
                                                   .wifi = [] { return std::optional<WiFiStatus>(); },
                                               });
        // Only the clock is replaced. The monitor and the checkup model must share the same time,
        // because schedules and alert intervals are compared against it.
        auto monitorSources = MonitorModel::Sources::system();
        monitorSources.now = [this] { return now; };
        monitor = std::make_unique<MonitorModel>(helper, *store, false, std::move(monitorSources));
        makeModel();
    }

    // Works like a restart of the app: the settings file and score history survive, while phase,
    // unticked fixes and fixed findings start afresh. The old model is destroyed before the new
    // one is built over the same health, monitor and store.
    void makeModel(bool inert = false) {
        model.reset();
        model = std::make_unique<CheckupModel>(*health, *monitor, *store, ScoreHistory(dir.path(), 500), inert,
                                               notifier, [this] { return now; });
        CheckupModel::Sources sources;
        // The three scan sources log their name before they start, so effects shows the order in
        // which the model called them.
        sources.scanJunk = [this] {
            effects.push_back("junk");
            return junkScan.start();
        };
        sources.scanStartup = [this] {
            effects.push_back("startup");
            return startupScan.start();
        };
        sources.scanApps = [this] {
            effects.push_back("apps");
            return appsScan.start();
        };
        sources.cancelJunkScan = [this] { effects.push_back("cancelJunk"); };
        sources.junkSelectedBytes = [this] { return ByteCount{junkBytes}; };
        // Cleaning finishes at once with the current cleanResult; nullopt stands for a clean that
        // was dropped.
        sources.cleanJunk = [this] {
            effects.push_back("clean");
            return QtFuture::makeReadyFuture(cleanResult);
        };
        sources.isDryRun = [this] { return dryRun; };
        sources.startupItems = [this] { return startupItems; };
        sources.removeStartupItem = [this](const StartupItem& item) {
            effects.push_back("remove " + item.label);
            return QtFuture::makeReadyFuture();
        };
        sources.refreshTopApps = [this] { effects.push_back("topApps"); };
        sources.refreshStatus = [this] { effects.push_back("status"); };
        // Translation returns the key, with the raw number appended in the two variants below, so
        // the tests can compare notification texts without a language: 2 findings give
        // "checkup.things 2".
        sources.translate = [](const QString& key) { return key; };
        sources.translateBytes = [](const QString& key, ByteCount bytes) {
            return key + " " + QString::number(bytes.bytes);
        };
        sources.translateCount = [](const QString& key, qint64 count) { return key + " " + QString::number(count); };
        model->setSources(std::move(sources));
    }

    void finishScans() {
        junkScan.finish();
        startupScan.finish();
        appsScan.finish();
    }

    // A checkup run to its end.
    void runToEnd() {
        // This works because run() starts the scans before it returns; otherwise finishScans()
        // would find nothing to finish.
        auto run = model->run();
        finishScans();
        ASSERT_TRUE(waitUntil([&] { return run.isFinished(); }));
    }

    // Loads the history from disk through a new object, so it shows what was really stored and not
    // what the model holds in memory.
    [[nodiscard]] std::vector<ScoreHistory::Point> scores() const { return ScoreHistory(dir.path(), 500).load(); }

    // Declared before store, whose initializer uses the directory; members are initialized in
    // declaration order.
    TempDir dir;
    std::unique_ptr<JsonSettingsStore> store =
        std::make_unique<JsonSettingsStore>(QString::fromStdString(dir / "Sorvane.json"));
    FakeHelper helper;
    RecordingNotifier notifier;
    // Time stands still unless a test moves it, so stored times can be compared exactly.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(1'800'000'000s);
    // 400 GB free of 2 TB is a fifth, which is not low, so tests start without a low-space
    // finding.
    DriveReport startupDrive = drive(2'000'000'000'000, 400'000'000'000);
    std::unique_ptr<HealthModel> health;
    std::unique_ptr<MonitorModel> monitor;
    std::unique_ptr<CheckupModel> model;

    std::vector<std::string> effects;
    ManualScan junkScan, startupScan, appsScan;
    std::int64_t junkBytes = 0;
    std::optional<CleanupResult> cleanResult = removedThree();
    bool dryRun = false;
    std::vector<StartupItem> startupItems;
};

TEST_F(CheckupModelTest, RunScansTogetherThenFinishesAndRecordsOneScore) {
    auto run = model->run();
    EXPECT_EQ(model->checkupPhase(), ScanPhase::working);
    // Checked right after run() returns, with no scan finished: the scans run side by side, not
    // one after another.
    EXPECT_EQ(effects, (std::vector<std::string>{"status", "junk", "startup", "apps"}));
    // The progress follows the scans' reports while they run.
    model->setJunkFraction(1);
    model->setAppsProgress(1, 2);
    // This agrees with the chip thresholds of the home screen: 0.55 for junk plus half of the 0.35
    // that leads to 0.9 makes 0.725. The step key names the first part still unfinished, here the
    // apps.
    EXPECT_DOUBLE_EQ(model->checkupProgress(), 0.725);
    EXPECT_EQ(model->checkupStepKey(), "checkup.step.apps");
    model->setAppsProgress(1, 1);
    EXPECT_EQ(model->checkupStepKey(), "checkup.step.startup");
    model->setStartupFinished(true);
    EXPECT_DOUBLE_EQ(model->checkupProgress(), 0.97);
    EXPECT_EQ(model->checkupStepKey(), "checkup.step.memory");

    // Nothing goes on until every scan is over.
    junkScan.finish();
    appsScan.finish();
    // Lets the event loop handle the two finished scans, so a model that went on too early would
    // be caught by the next check.
    QTest::qWait(50);
    EXPECT_EQ(model->checkupPhase(), ScanPhase::working);
    startupScan.finish();
    ASSERT_TRUE(waitUntil([&] { return run.isFinished(); }));
    // The top apps are refreshed only after the last scan is over.
    EXPECT_EQ(effects.back(), "topApps");
    EXPECT_EQ(model->checkupPhase(), ScanPhase::done);
    EXPECT_DOUBLE_EQ(model->checkupProgress(), 1);
    ASSERT_TRUE(model->lastCheckup());
    EXPECT_EQ(model->lastCheckup()->toMSecsSinceEpoch(), 1'800'000'000'000);
    // The time is kept in the settings as well as in the model, so it outlives the model.
    EXPECT_EQ(Settings(*store).lastCheckup(), model->lastCheckup());
    ASSERT_EQ(scores().size(), 1U);
    EXPECT_EQ(scores()[0].score, model->score());

    // Inert mode runs the checkup but stores no score.
    makeModel(true);
    runToEnd();
    EXPECT_EQ(model->checkupPhase(), ScanPhase::done);
    // The one score is from the first run; the history is shared by both models.
    EXPECT_EQ(scores().size(), 1U);
}

TEST_F(CheckupModelTest, CancelRestoresTheStateBeforeTheRun) {
    // A cancel asked for before a run has no effect on it.
    model->cancel();
    runToEnd();
    ASSERT_EQ(model->checkupPhase(), ScanPhase::done);
    // Gives the run something to lose: it clears the unticked fixes when it starts, and the cancel
    // has to bring this one back.
    model->setFixSkipped("junk", true);
    const auto lastBefore = model->lastCheckup();

    // Moves the clock so that a cancelled run which wrongly stored its time would differ from
    // lastBefore.
    now += 1h;
    auto run = model->run();
    EXPECT_TRUE(model->skippedFixes().empty());
    model->setJunkFraction(0.5);
    model->cancel();
    // Cancelling asks the junk scan to stop, but the run ends only when its scans have finished,
    // hence the finishScans() that follows.
    EXPECT_EQ(effects.back(), "cancelJunk");
    finishScans();
    ASSERT_TRUE(waitUntil([&] { return run.isFinished(); }));
    EXPECT_EQ(model->checkupPhase(), ScanPhase::done);
    EXPECT_DOUBLE_EQ(model->checkupProgress(), 1);
    EXPECT_EQ(model->skippedFixes(), CheckupFindingSet{CheckupFinding::junk});
    EXPECT_EQ(model->junkFraction(), 0);
    EXPECT_TRUE(model->checkupCancelled()->visible());
    EXPECT_EQ(model->lastCheckup(), lastBefore);
    EXPECT_EQ(scores().size(), 1U);

    // A first checkup cancelled goes back to idle.
    makeModel();
    auto first = model->run();
    model->cancel();
    finishScans();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(model->checkupPhase(), ScanPhase::idle);
    EXPECT_EQ(model->checkupStepKey(), "checkup.step.junk");
}

TEST_F(CheckupModelTest, SecondRunJoinsTheRunningOneAndKeepsItsCancel) {
    auto first = model->run();
    auto second = model->run();
    // One start for two calls shows that the second run() joined the first.
    EXPECT_EQ(junkScan.starts, 1);
    model->cancel();
    // Joining after the cancel must not clear it, or the run would end as done. All three futures
    // have to finish, so no caller is left waiting.
    auto third = model->run();
    finishScans();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished() && third.isFinished(); }));
    // Restored to idle, not to the "working" a second run would have saved, and nothing stuck.
    EXPECT_EQ(model->checkupPhase(), ScanPhase::idle);
    // The cancel belongs to the run it stopped and does not carry over into the next one.
    runToEnd();
    EXPECT_EQ(model->checkupPhase(), ScanPhase::done);
}

TEST_F(CheckupModelTest, FindingsAndScoreFollowTheModels) {
    junkBytes = 500'000'000;
    startupItems = {startupItem("a", StartupItem::Status::suspicious, StartupItem::Scope::userAgent)};
    // The members were changed behind the model's back, so it has to be told to read its sources
    // again.
    model->inputsChanged();
    // None before a checkup has finished, whatever the models hold; the score does not wait.
    EXPECT_TRUE(model->findings().empty());
    const int before = model->score();
    EXPECT_LT(before, 100);

    // Swapped before the run because a checkup reads the drive again; with 40 GB free of 500 GB it
    // now counts as low.
    startupDrive = drive(500'000'000'000, 40'000'000'000);
    runToEnd();
    EXPECT_TRUE(model->lowDiskSpace());
    EXPECT_EQ(model->findings(), (std::vector{CheckupFinding::junk, CheckupFinding::lowSpace,
                                              CheckupFinding::suspiciousStartup}));
    EXPECT_EQ(model->openFindingCount(), 3);
    const int score = model->score();
    EXPECT_LT(score, before);

    // Dismissed findings stay listed but no longer count; the stored list is sorted.
    model->ignore(CheckupFinding::lowSpace);
    // Ignored in reverse order, so the sorted list below can't be explained by the order of the
    // calls.
    model->ignore(CheckupFinding::junk);
    EXPECT_EQ(model->findings().size(), 3U);
    EXPECT_EQ(model->openFindingCount(), 1);
    EXPECT_GT(model->score(), score);
    EXPECT_EQ(Settings(*store).textList(settingskey::ignoredFindings), (QStringList{"junk", "lowSpace"}));
    // A new model has to read the ignored findings back from the settings.
    makeModel();
    EXPECT_EQ(model->ignoredFindings(), (CheckupFindingSet{CheckupFinding::junk, CheckupFinding::lowSpace}));
    model->unignore(CheckupFinding::junk);
    EXPECT_EQ(Settings(*store).textList(settingskey::ignoredFindings), (QStringList{"lowSpace"}));

    // The low-disk rule at its edges.
    for (const auto& [capacity, available, low] :
         std::vector<std::tuple<std::int64_t, std::int64_t, bool>>{{500'000'000'000, 40'000'000'000, true},
                                                                  {2'000'000'000'000, 400'000'000'000, false},
                                                                  {2'000'000'000'000, 9'999'999'999, true},
                                                                  {0, 0, false}}) {
        // Setting the drive directly needs no new checkup. 40 of 500 GB (8%) is low and 400 GB of
        // 2 TB (20%) is not. The third case is one byte under 10 GB. A capacity of zero means
        // nothing is known, so it is not low.
        health->setDrive(drive(capacity, available));
        EXPECT_EQ(model->lowDiskSpace(), low) << capacity << " " << available;
    }
}

TEST_F(CheckupModelTest, FixAllMarksJunkFixedOnlyWhenSomethingWasRemoved) {
    // fixed says whether junk must end up among the fixed findings, rescanned whether the clean
    // must be followed by another junk scan. They differ when a real clean removes nothing: it
    // rescans but fixes nothing.
    struct Case {
        const char* name;
        std::optional<CleanupResult> result;
        bool dryRun;
        bool fixed;
        bool rescanned;
    };
    const std::vector<Case> cases{
        {"removed", removedThree(), false, true, true},
        {"dry run", removedThree(), true, false, false},
        {"dropped", std::nullopt, false, false, false},
        {"nothing removed", CleanupResult{}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeModel();
        junkBytes = 500'000'000;
        runToEnd();
        cleanResult = c.result;
        dryRun = c.dryRun;
        // Drops the checkup's own entries, so the counts below cover the fix-all alone.
        effects.clear();
        auto fixing = model->fixAll();
        if (c.rescanned) {
            // A second fix-all while one waits for its rescan does nothing.
            EXPECT_TRUE(model->isFixing());
            model->fixAll();
            // Since effects was cleared, a trailing "junk" means that the rescan has begun and
            // junkScan holds its new promise. Finishing sooner would end the old promise and leave
            // the fix-all waiting.
            ASSERT_TRUE(waitUntil([&] { return junkScan.starts > 0 && !effects.empty() && effects.back() == "junk"; }));
            junkScan.finish();
        }
        ASSERT_TRUE(waitUntil([&] { return fixing.isFinished(); }));
        EXPECT_FALSE(model->isFixing());
        // Exactly one clean, even where fixAll() was called twice.
        EXPECT_EQ(std::ranges::count(effects, std::string("clean")), 1);
        EXPECT_EQ(model->fixed().contains(CheckupFinding::junk), c.fixed);
        EXPECT_EQ(std::ranges::count(effects, std::string("junk")), c.rescanned ? 1 : 0);
    }

    // Unticked junk and broken items: only the removable broken ones go, and junk is left alone.
    makeModel();
    // Both items are broken, but only the user agent can be removed. junkBytes is still set from
    // the loop, so junk is a real finding that just gets unticked.
    startupItems = {startupItem("user", StartupItem::Status::broken, StartupItem::Scope::userAgent),
                    startupItem("system", StartupItem::Status::broken, StartupItem::Scope::systemDaemon)};
    runToEnd();
    model->setFixSkipped("junk", true);
    effects.clear();
    auto fixing = model->fixAll();
    ASSERT_TRUE(waitUntil([&] { return fixing.isFinished(); }));
    EXPECT_EQ(effects, (std::vector<std::string>{"remove user"}));
}

TEST_F(CheckupModelTest, BackgroundTickAlertsRecordsTheFirstLaunchAndRunsADueCheckup) {
    startupDrive = drive(500'000'000'000, 40'000'000'000);
    Settings(*store).setSchedule(CheckupSchedule::weekly);
    makeModel();
    // The monitor was built in the fixture's constructor, before the setting above was stored, so
    // it is given the schedule directly.
    monitor->setSchedule(CheckupSchedule::weekly);

    // First tick ever: the low-disk notification, the first launch stored, nothing due.
    auto tick = model->backgroundTick();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    EXPECT_EQ(notifier.posted, (std::vector<QString>{"notify.lowDisk | notify.lowDisk.detail 40000000000"}));
    // Without an earlier checkup, the first launch is the date from which the schedule counts.
    ASSERT_TRUE(Settings(*store).firstLaunch());
    EXPECT_EQ(Settings(*store).firstLaunch()->toMSecsSinceEpoch(), 1'800'000'000'000);
    EXPECT_EQ(junkScan.starts, 0);

    // Within six hours no second alert; the first launch is never moved.
    now += 5h;
    tick = model->backgroundTick();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    EXPECT_EQ(notifier.posted.size(), 1U);
    EXPECT_EQ(Settings(*store).firstLaunch()->toMSecsSinceEpoch(), 1'800'000'000'000);

    // A week after the first launch the checkup is due: it runs, then says how many findings are open.
    now = std::chrono::system_clock::time_point(1'800'000'000s) + std::chrono::seconds(604'800);
    junkBytes = 500'000'000;
    // Turning the alerts off silences the low-disk message but not the result of a scheduled
    // checkup.
    monitor->setMenuAlertsEnabled(false);
    tick = model->backgroundTick();
    // The tick has to start the scans before they can be finished.
    ASSERT_TRUE(waitUntil([&] { return junkScan.starts == 1; }));
    finishScans();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    EXPECT_EQ(model->checkupPhase(), ScanPhase::done);
    // The two open findings are junk and low space.
    EXPECT_EQ(notifier.posted.back(), "notify.checkup | checkup.things 2");

    // Six hours after the first alert it comes again while the disk is still low.
    monitor->setMenuAlertsEnabled(true);
    now += 24h;
    tick = model->backgroundTick();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    EXPECT_EQ(notifier.posted.back(), "notify.lowDisk | notify.lowDisk.detail 40000000000");

    // Not due again until a week after that checkup.
    now += 24h;
    tick = model->backgroundTick();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    // Nine days after the first launch but only two after the checkup, so no second scan starts.
    EXPECT_EQ(junkScan.starts, 1);
}

TEST_F(CheckupModelTest, ScheduledCheckupSkipsWhileOneWorksAndTellsNothingWhenCancelled) {
    monitor->setSchedule(CheckupSchedule::daily);
    // Keeps low-disk alerts out, so the final check for an empty list is about the checkup alone.
    monitor->setMenuAlertsEnabled(false);
    // A user's checkup is working: the tick leaves it alone.
    auto users = model->run();
    auto tick = model->backgroundTick();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    EXPECT_EQ(junkScan.starts, 1);
    finishScans();
    ASSERT_TRUE(waitUntil([&] { return users.isFinished(); }));

    // A scheduled checkup the user cancels posts nothing.
    now += 48h;
    tick = model->backgroundTick();
    // The total includes the user's run, so the scheduled scan is number 2.
    ASSERT_TRUE(waitUntil([&] { return junkScan.starts == 2; }));
    model->cancel();
    finishScans();
    ASSERT_TRUE(waitUntil([&] { return tick.isFinished(); }));
    EXPECT_TRUE(notifier.posted.empty());
}

} // namespace
} // namespace sorvane::testing
