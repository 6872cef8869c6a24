/*
 * Drives a monitor over a fixture machine and checks its loop, application list, purge, quit and
 * alerts. A test rewrites the fixture's files, moves the clock and fires a manual timer to run the
 * next tick, so the pauses take no real time. Work that returns a future is waited for before its
 * result is read. The last test covers the text for transfer rates.
 */
#include "app/monitor/MonitorModel.hpp"

#include <memory>
#include <string>
#include <vector>

#include <QPromise>

#include <gtest/gtest.h>

#include "app/model/JsonSettingsStore.hpp"
#include "app/model/TextFormatting.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/monitor/MonitorMachine.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::FakeHelper;
using testing::SignalCount;
using testing::TempDir;
using testing::waitUntil;
using namespace std::chrono_literals;

constexpr std::int64_t KiB = 1024;

// A monitor on a fixture machine.
class MonitorTest : public ::testing::Test, public testing::MonitorMachine {
protected:
    MonitorTest() { testing::ensureCoreApplication(); }

    // Each monitor adds its timers to one shared list, and loopTimer() and quitTimer() mean the
    // first two entries: those of the first monitor made, unless the list is cleared.
    std::unique_ptr<MonitorModel> make(bool inert = false) {
        return std::make_unique<MonitorModel>(helper, settings, inert, sources());
    }

    // Must stay before the settings, whose path is built from it; members are initialised in this
    // order.
    TempDir config;
    JsonSettingsStore settings{QString::fromStdString(config / "Sorvane.json")};
    FakeHelper helper;
};

TEST_F(MonitorTest, LoopSamplesRunsTheActionOnEveryHundredthTickAndPausesFromTheTicksEnd) {
    auto monitor = make();
    int actions = 0;
    std::shared_ptr<QPromise<void>> action;
    // The first tick runs inside start(). The promise stays open so that the test decides when the
    // action ends, and each run gets a new one.
    monitor->start([&] {
        ++actions;
        action = std::make_shared<QPromise<void>>();
        action->start();
        return action->future();
    });
    // The first tick sampled and is waiting for the action: no rates yet, no pause yet.
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(monitor->lastSample().has_value());
    // A rate is the difference between two samples, and there is one so far.
    EXPECT_EQ(monitor->rates(), SystemRates());
    QCoreApplication::processEvents();
    EXPECT_FALSE(loopTimer().pending());
    action->finish();
    ASSERT_TRUE(waitUntil([&] { return loopTimer().pending(); }));
    EXPECT_EQ(loopTimer().interval(), 3000ms);

    // The second tick has rates: 300 busy of 1000 ticks.
    SignalCount memoryChanges(monitor.get(), &MonitorModel::memoryChanged);
    // Totals go from 100 + 900 to 400 + 1600: 300 more busy out of 1000 more in all.
    cpu(400, 1600);
    meminfo(5'000'000, 1'000'000);
    now += 3s;
    loopTimer().fire();
    EXPECT_DOUBLE_EQ(monitor->rates().cpu, 0.3);
    EXPECT_EQ(monitor->memory().apps, ByteCount{5'000'000 * KiB});
    EXPECT_EQ(memoryChanges.count(), 1);
    EXPECT_EQ(actions, 1);

    // A visible memory screen shortens the pause; the hundredth tick after the first runs the action.
    monitor->setMemoryViewVisible(true);
    while (monitor->tickCount() < 100) loopTimer().fire();
    // Ticks 2 to 100 must arm the timer again without a wait: ManualTimer drops its callback
    // before calling it, so firing an unarmed one does nothing and the count above would stand
    // still.
    EXPECT_EQ(loopTimer().interval(), 2000ms);
    EXPECT_EQ(actions, 1);
    // Tick 101. As on tick 1, the next pause waits for the action.
    loopTimer().fire();
    EXPECT_EQ(actions, 2);
    EXPECT_FALSE(loopTimer().pending());

    // One loop per model.
    monitor->start([&] { return QtFuture::makeReadyFuture(); });
    EXPECT_EQ(actions, 2);
    action->finish();
    EXPECT_TRUE(waitUntil([&] { return loopTimer().pending(); }));
}

TEST_F(MonitorTest, InertLoopSamplesButNeverRunsTheAction) {
    auto monitor = make(true);
    int actions = 0;
    monitor->start([&] {
        ++actions;
        return QtFuture::makeReadyFuture();
    });
    // Runs past tick 101, where the action would be due again. start() gives one tick and this
    // loop 150.
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(loopTimer().pending());
        loopTimer().fire();
    }
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(monitor->tickCount(), 151);
}

TEST_F(MonitorTest, TopAppsAreTheEightLargestWithoutTheProgramItself) {
    // Footprints 100 … 600 twice over, so the start order must hold among equals.
    for (int i = 0; i < 12; ++i)
        launch(100 + i, "app" + std::to_string(i), "App " + std::to_string(i), 100 * (i % 6 + 1), i + 1);
    // The program itself, larger than all of them.
    launch(ownProcess, "Sorvane", "Sorvane", 999'999, 1);

    auto monitor = make();
    SignalCount changes(monitor.get(), &MonitorModel::topAppsChanged);
    auto refreshed = monitor->refreshTopApps();
    ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }));
    std::vector<std::int32_t> pids;
    for (const auto& app : monitor->topApps()) pids.push_back(app.pid);
    // In KiB: 600 for 105 and 111, 500 for 104 and 110, 400 for 103 and 109, 300 for 102 and 108;
    // within a pair the earlier start leads. Process 1 would come first if the monitor did not
    // leave out its own id.
    EXPECT_EQ(pids, (std::vector<std::int32_t>{105, 111, 104, 110, 103, 109, 102, 108}));
    EXPECT_EQ(monitor->topApps().front().name, "App 5");
    EXPECT_EQ(monitor->topApps().front().footprint, ByteCount{600 * KiB});
    EXPECT_EQ(changes.count(), 1);

    // An unchanged list tells nobody.
    auto again = monitor->refreshTopApps();
    ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(MonitorTest, PurgeOutcomes) {
    using Reply = std::function<std::expected<HelperResponse, HelperClientError>(const HelperRequest&)>;
    // The reply sets the cache size before it answers, so the change falls between the monitor's
    // readings before and after the request.
    const auto cachedAfter = [this](std::int64_t kib, std::expected<HelperResponse, HelperClientError> answer) {
        return Reply([this, kib, answer](const HelperRequest& request) {
            EXPECT_EQ(request.kind(), HelperRequest::Kind::purgeMemory);
            meminfo(4'000'000, kib);
            return answer;
        });
    };
    // Freed is the cache before less the cache after: 1,000,000 - 400,000 = 600,000 KiB. A cache
    // that grew gives zero, not a negative amount. A failure gives nullopt even where the cache
    // shrank, so zero and nullopt must stay distinct.
    const struct {
        const char* name;
        Reply reply;
        std::optional<ByteCount> freed;
        const char* error;
    } cases[] = {
        {"freed", cachedAfter(400'000, HelperResponse::taskFinished(0, "")), ByteCount{600'000 * KiB}, nullptr},
        {"cache grew", cachedAfter(1'200'000, HelperResponse::taskFinished(0, "")), ByteCount::zero, nullptr},
        {"command failed", cachedAfter(400'000, HelperResponse::taskFinished(1, "denied")), std::nullopt,
         "error.taskFailed"},
        {"no connection", cachedAfter(400'000, std::unexpected(HelperClientError::connectionFailed("refused"))),
         std::nullopt, "error.taskFailed"},
        {"not approved",
         cachedAfter(400'000, std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized("no")))),
         std::nullopt, "error.helperNotAuthorized"},
        {"helper off", nullptr, std::nullopt, "error.taskFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the cache change of the previous case; the new monitor starts without an earlier
        // phase or amount.
        meminfo(4'000'000, 1'000'000);
        helper.reply = c.reply;
        auto monitor = make();
        std::vector<QString> errors;
        monitor->setShowError([&](const QString& key, std::optional<AlertAction>) { errors.push_back(key); });
        auto purge = monitor->freeMemory();
        EXPECT_EQ(monitor->purgePhase(), ScanPhase::working);
        ASSERT_TRUE(waitUntil([&] { return purge.isFinished(); }));
        EXPECT_EQ(monitor->purgePhase(), ScanPhase::done);
        EXPECT_EQ(monitor->memoryFreedByPurge(), c.freed);
        EXPECT_EQ(errors, c.error ? std::vector<QString>{QString::fromLatin1(c.error)} : std::vector<QString>{});
    }
}

TEST_F(MonitorTest, DryRunAndInertModeSendNothing) {
    helper.reply = [](const HelperRequest&) { return HelperResponse::taskFinished(0, ""); };
    auto inert = make(true);
    // Inert leaves the phase idle, while the dry run below goes to done; both return a finished
    // future.
    EXPECT_TRUE(inert->freeMemory().isFinished());
    EXPECT_EQ(inert->purgePhase(), ScanPhase::idle);
    // The id is this test program's own, so a signal really sent would hit the test itself.
    inert->quitApp(static_cast<int>(::getpid()));
    QCoreApplication::processEvents();
    // Forgets the first monitor's timers, which that monitor owns, so that quitTimer() below means
    // the second one's.
    timers.clear();

    auto dry = make();
    dry->setIsDryRun([] { return true; });
    EXPECT_TRUE(dry->freeMemory().isFinished());
    EXPECT_EQ(dry->purgePhase(), ScanPhase::done);
    EXPECT_EQ(dry->memoryFreedByPurge(), std::nullopt);
    EXPECT_EQ(helper.sent(), 0);
    EXPECT_FALSE(quitTimer().pending());
}

TEST_F(MonitorTest, QuitOfAnUnlistedProcessSendsNothingAndListsAgainLater) {
    auto monitor = make();
    // This test program is no listed application of the fixture, so it survives its own quit.
    monitor->quitApp(static_cast<int>(::getpid()));
    ASSERT_TRUE(waitUntil([&] { return quitTimer().pending(); }));
    EXPECT_EQ(quitTimer().interval(), 1500ms);
    SignalCount memoryChanges(monitor.get(), &MonitorModel::memoryChanged);
    // A new figure gives the delayed reading something to report.
    meminfo(4'500'000, 1'000'000);
    quitTimer().fire();
    EXPECT_EQ(memoryChanges.count(), 1);
}

TEST_F(MonitorTest, DueAlertsStartTheirCooldown) {
    auto monitor = make();
    SignalCount changes(monitor.get(), &MonitorModel::menuAlertsChanged);
    // Asking also changes state: the kinds returned begin their cooldown. After 1 h both are held
    // back; after 6 h memory pressure is due again, and low disk is absent because its condition
    // is now false.
    EXPECT_EQ(monitor->dueAlerts(true, MemorySnapshot::Pressure::critical),
              (std::vector{MenuAlerts::Kind::lowDisk, MenuAlerts::Kind::memoryPressure}));
    now += 1h;
    EXPECT_TRUE(monitor->dueAlerts(true, MemorySnapshot::Pressure::critical).empty());
    now += 5h;
    EXPECT_EQ(monitor->dueAlerts(false, MemorySnapshot::Pressure::critical),
              std::vector{MenuAlerts::Kind::memoryPressure});
    EXPECT_EQ(changes.count(), 3);
}

// Rates in the interface language: nothing is said in its words.
class RateTextTest : public testing::AppModelTest {};

TEST_F(RateTextTest, TruncatesToWholeBytesPerSecond) {
    // 1536.9 is cut to 1536 bytes first. NaN and negative rates read as zero, which English writes
    // as a word and Chinese as a digit.
    const Localizer english(AppLanguage::english, {QStringLiteral("en")}, bundle());
    EXPECT_EQ(rateText(english, 1536.9), "2 KB/s");
    EXPECT_EQ(rateText(english, std::nan("")), "Zero KB/s");
    EXPECT_EQ(rateText(english, -5), "Zero KB/s");
    EXPECT_EQ(rateText(Localizer(AppLanguage::simplifiedChinese, {QStringLiteral("en")}, bundle()), 0),
              QStringLiteral("0 KB/s"));
}

} // namespace
} // namespace sorvane
