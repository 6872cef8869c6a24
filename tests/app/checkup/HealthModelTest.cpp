/*
 * Checks how HealthModel reads drives, battery and Wi-Fi, what it stores, whom it notifies, and
 * when a launch raises an alert. The fixture supplies readers that return whatever its members
 * hold, over a settings store in a temporary folder. A launch creates a model, waits for its
 * refresh and drops it, so only the store carries the last drive status to the next launch.
 * Readings come back asynchronously, and the tests wait for the returned future before they look
 * at a result. The last tests cover the helper's drive log and the alert's way up to AppModel.
 */
#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/checkup/HealthModel.hpp"
#include "app/model/JsonSettingsStore.hpp"
#include "scanning/DiskHealthMonitor.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {
namespace {

// Half of the capacity is always free, so two reports made with the same arguments are equal. The
// tests for change signals rely on that.
DriveReport drive(std::string name, std::string path, std::int64_t capacity, DriveStatus status) {
    DriveReport report;
    report.name = std::move(name);
    report.volumePath = std::move(path);
    report.capacity = ByteCount{capacity};
    report.available = ByteCount{capacity / 2};
    report.status = status;
    return report;
}

DriveReport startupDrive(DriveStatus status) {
    return drive("Root", "/", 500'000'000'000, status);
}

// A model over a settings file in a temporary folder, with readers the test steers.
class HealthModelTest : public ::testing::Test {
protected:
    // Results and signals are delivered through Qt's event loop, which needs an application object
    // before a model starts to read.
    HealthModelTest() { ensureCoreApplication(); }

    // The readers capture the fixture and look at its members when they are called, not when the
    // model is made. A test can therefore change a reading between two refreshes of the same
    // model. The battery goes through the real parser, over files in the temporary folder.
    HealthModel::Readers readers() {
        return HealthModel::Readers{
            .drives =
                [this] {
                    return HealthModel::DriveReadings{startupDrive(status.load()), others};
                },
            .battery = [this] { return BatteryHealth::read(dir.path() / "sys"); },
            .wifi = [this] { return wifi; },
        };
    }
    std::unique_ptr<HealthModel> makeModel(bool inert = false) {
        auto model = std::make_unique<HealthModel>(*store, inert, readers());
        // Records the text key of each alert in order. The action is checked right here, so every
        // test that raises an alert also proves that it leads to the disk health screen.
        model->setShowError([this](const QString& key, std::optional<AlertAction> action) {
            alerts.push_back(key);
            EXPECT_EQ(action, AlertAction::openDiskHealth);
        });
        return model;
    }
    // One launch: a fresh model, its launch refresh and check.
    void launch(DriveStatus now) {
        status = now;
        // The model lives only for this call. Waiting for the future makes sure that the
        // comparison and the storing are over before it is destroyed and before the caller looks
        // at alerts or stored().
        auto model = makeModel();
        auto launched = model->refreshAtLaunch();
        ASSERT_TRUE(waitUntil([&] { return launched.isFinished(); }));
    }
    // Gives an invalid QVariant when the key is absent, which lets the tests tell "nothing stored"
    // from a stored value.
    QVariant stored(const char* key) const { return store->value(QLatin1StringView(key)); }
    // Lays out a battery the way the Linux kernel shows it under /sys, one value per file. Calling
    // it again overwrites the files, so the next refresh sees the new charge.
    void battery(const char* capacity) const {
        for (const auto& [file, content] :
             {std::pair{"type", "Battery"}, std::pair{"present", "1"}, std::pair{"status", "Discharging"},
              std::pair{"capacity", capacity}, std::pair{"cycle_count", "12"}}) {
            dir.write(std::string("sys/class/power_supply/BAT0/") + file, std::string(content) + "\n");
        }
    }

    // Must stay before the store: members are built in this order and destroyed in reverse, so the
    // folder exists before the store gets its path and outlasts it.
    TempDir dir;
    std::unique_ptr<JsonSettingsStore> store =
        std::make_unique<JsonSettingsStore>(QString::fromStdString(dir / "Sorvane.json"));
    // Atomic because the drive reader runs on another thread than the test that changes it.
    std::atomic<DriveStatus> status = DriveStatus::healthy;
    // The reader copies this list while a refresh runs, so a test fills it before it starts one.
    std::vector<DriveReport> others;
    std::optional<WiFiStatus> wifi;
    std::vector<QString> alerts;
};

TEST_F(HealthModelTest, LaunchAlertsOnlyWhenTheDriveGotWorse) {
    struct Case {
        const char* what;
        QVariant before; // invalid: nothing stored
        DriveStatus now;
        std::optional<QString> alert;
        QVariant after;
    };
    const QString issues = QStringLiteral("error.diskIssues");
    const QString critical = QStringLiteral("error.diskCritical");
    // The rule is a comparison with the stored status: an alert comes only if the new one is
    // worse. With "issues" stored, critical alerts and is stored, issues again stays quiet, and
    // healthy is stored quietly. An improvement has to be stored too, or a later worsening would
    // be missed. Unknown neither alerts nor changes what is stored.
    const Case cases[] = {
        {"first launch, healthy", {}, DriveStatus::healthy, {}, "healthy"},
        {"first launch, issues", {}, DriveStatus::issues, issues, "issues"},
        {"first launch, critical", {}, DriveStatus::critical, critical, "critical"},
        {"unrecognised text counts as healthy", "broken", DriveStatus::issues, issues, "issues"},
        {"not a text counts as healthy", 2, DriveStatus::critical, critical, "critical"},
        {"issues again", "issues", DriveStatus::issues, {}, "issues"},
        {"issues to critical", "issues", DriveStatus::critical, critical, "critical"},
        {"issues to healthy", "issues", DriveStatus::healthy, {}, "healthy"},
        {"critical stays quiet", "critical", DriveStatus::critical, {}, "critical"},
        {"critical to issues is stored", "critical", DriveStatus::issues, {}, "issues"},
        {"unknown keeps the stored status", "issues", DriveStatus::unknown, {}, "issues"},
        {"unknown stores nothing", {}, DriveStatus::unknown, {}, {}},
    };
    for (const auto& c : cases) {
        alerts.clear();
        // All cases share one store, so the key must be set or removed each time. Otherwise a case
        // would start from the status the previous one left behind.
        if (c.before.isValid()) {
            store->setValue(QLatin1StringView("lastDiskStatus"), c.before);
        } else {
            store->remove(QLatin1StringView("lastDiskStatus"));
        }
        launch(c.now);
        EXPECT_EQ(alerts, c.alert ? std::vector{*c.alert} : std::vector<QString>{}) << c.what;
        EXPECT_EQ(stored("lastDiskStatus"), c.after) << c.what;
    }
}

TEST_F(HealthModelTest, WarningsOffStillStoreTheStatus) {
    store->setValue(QLatin1StringView("diskWarnings"), false);
    // The status is stored although the alert is held back. Without that, switching the warnings
    // on later would report an old problem as a new one.
    launch(DriveStatus::issues);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(stored("lastDiskStatus"), "issues");

    // Switched on later, only a further worsening alerts.
    store->setValue(QLatin1StringView("diskWarnings"), true);
    launch(DriveStatus::issues);
    EXPECT_TRUE(alerts.empty());
    // Issues are stored by now, so critical is a real step down and gives the single alert.
    launch(DriveStatus::critical);
    EXPECT_EQ(alerts, std::vector{QStringLiteral("error.diskCritical")});
}

TEST_F(HealthModelTest, InertLaunchReadsNothing) {
    auto model = makeModel(true);
    auto launched = model->refreshAtLaunch();
    // An inert model returns a future that is already finished. The events are processed
    // afterwards so that any work still queued would show up in the checks that follow.
    EXPECT_TRUE(launched.isFinished());
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->drive());
    EXPECT_FALSE(model->diskCheckedAt());
    EXPECT_FALSE(stored("lastDiskStatus").isValid());

    // A screen's refresh still reads, inert or not.
    auto refreshed = model->refresh();
    ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }));
    EXPECT_TRUE(model->drive());
}

// The window's start task runs on every show; only the first of a launch compares with the last launch.
TEST_F(HealthModelTest, TheLaunchCheckRunsOncePerLaunch) {
    // This first launch leaves "healthy" in the store, which gives the second model something to
    // get worse from.
    launch(DriveStatus::healthy);
    status = DriveStatus::issues;
    auto model = makeModel();
    for (int show = 0; show < 2; ++show) {
        auto launched = model->refreshAtLaunch();
        ASSERT_TRUE(waitUntil([&] { return launched.isFinished(); }));
        // Puts the stored status back to healthy after each show. If the second show compared
        // again, it would find issues against healthy and alert a second time, so a single alert
        // proves that it didn't compare.
        store->setValue(QStringLiteral("lastDiskStatus"), QStringLiteral("healthy"));
    }
    EXPECT_EQ(alerts, std::vector<QString>{QStringLiteral("error.diskIssues")});
}

// A slow reading begun first comes back last: it must not replace the newer one.
TEST_F(HealthModelTest, AnOlderReadingNeverReplacesANewerOne) {
    std::promise<void> release;
    // The first reader call waits on this until the test lets it go, which fixes the order in
    // which the two readings end without relying on timing.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> calls = 0;
    HealthModel::Readers steered = readers();
    steered.drives = [&] {
        // The counter rises before the wait, so the test can see that the first reading has begun
        // while it is still held. The first call answers healthy and later ones critical, which
        // shows whose result was kept.
        if (calls++ == 0) {
            released.wait();
            return HealthModel::DriveReadings{startupDrive(DriveStatus::healthy), {}};
        }
        return HealthModel::DriveReadings{startupDrive(DriveStatus::critical), {}};
    };
    HealthModel model(*store, false, steered);
    auto older = model.refresh();
    // The second refresh must not start before the first one is inside its reader, or the two
    // could take each other's answers.
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
    auto newer = model.refresh();
    ASSERT_TRUE(waitUntil([&] { return newer.isFinished(); }));
    // Released only after the newer result is in. The older future still finishes, but its healthy
    // report has to be dropped.
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return older.isFinished(); }));
    ASSERT_TRUE(model.drive());
    EXPECT_EQ(model.drive()->status, DriveStatus::critical);
}

TEST_F(HealthModelTest, RefreshStoresTheReadingsAndNotifiesOnlyChanges) {
    battery("64");
    others = {drive("Stick", "/media/stick", 8'000'000'000, DriveStatus::unknown)};
    auto model = makeModel();
    // The reader would now answer Home while the model is given Cafe. If refresh() asked the Wi-Fi
    // reader, the later check for Cafe would fail.
    wifi = WiFiStatus{"Home", WiFiProtection::secure};
    model->setWifi(WiFiStatus{"Cafe", WiFiProtection::open});

    auto first = model->refresh();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished(); }));
    EXPECT_EQ(model->drive(), startupDrive(DriveStatus::healthy));
    EXPECT_EQ(model->otherDrives(), others);
    ASSERT_TRUE(model->battery());
    EXPECT_EQ(model->battery()->charge, 64);
    EXPECT_EQ(model->battery()->cycleCount, 12);
    ASSERT_TRUE(model->diskCheckedAt());
    EXPECT_EQ(model->wifi(), (WiFiStatus{"Cafe", WiFiProtection::open})); // a refresh leaves it alone

    // The counters start after the first refresh, so they leave out the signals of the initial
    // readings.
    const SignalCount drive(model.get(), &HealthModel::driveChanged);
    const SignalCount otherDrives(model.get(), &HealthModel::otherDrivesChanged);
    const SignalCount batteryChanged(model.get(), &HealthModel::batteryChanged);
    const SignalCount checkedAt(model.get(), &HealthModel::diskCheckedAtChanged);
    QThread::msleep(2); // a later time of check
    auto same = model->refresh();
    ASSERT_TRUE(waitUntil([&] { return same.isFinished(); }));
    // Equal readings are taken in silently; only the time of the check moves on, and it notifies
    // once.
    EXPECT_EQ(drive.count(), 0);
    EXPECT_EQ(otherDrives.count(), 0);
    EXPECT_EQ(batteryChanged.count(), 0);
    EXPECT_EQ(checkedAt.count(), 1);

    battery("63");
    status = DriveStatus::issues;
    auto changed = model->refresh();
    ASSERT_TRUE(waitUntil([&] { return changed.isFinished(); }));
    // The count covers both refreshes since the counters were made: none from the equal one and
    // one from this one.
    EXPECT_EQ(drive.count(), 1);
    EXPECT_EQ(batteryChanged.count(), 1);
    EXPECT_EQ(model->battery()->charge, 63);

    // The Wi-Fi section's read replaces the status, notifying only a change.
    const SignalCount wifiChanged(model.get(), &HealthModel::wifiChanged);
    // The first read replaces Cafe by Home and notifies; the second finds Home again and stays
    // silent. Two reads thus give one signal.
    for (int i = 0; i < 2; ++i) {
        auto read = model->refreshWiFi();
        ASSERT_TRUE(waitUntil([&] { return read.isFinished(); }));
    }
    EXPECT_EQ(model->wifi(), wifi);
    EXPECT_EQ(wifiChanged.count(), 1);
}

TEST_F(HealthModelTest, DiskWarningsSettingIsReadAndAlwaysWritten) {
    struct Case {
        QVariant stored;
        bool expected;
    };
    // Warnings are on unless a real boolean false is stored. The text "false" and the number 0
    // have the wrong type, so they count as unset and give the default, true.
    for (const auto& c :
         {Case{{}, true}, Case{false, false}, Case{true, true}, Case{"false", true}, Case{0, true}}) {
        if (c.stored.isValid()) {
            store->setValue(QLatin1StringView("diskWarnings"), c.stored);
        } else {
            store->remove(QLatin1StringView("diskWarnings"));
        }
        // A new model is made for each case because the expected value has to come from the store,
        // not from an earlier setter call.
        EXPECT_EQ(makeModel()->diskWarnings(), c.expected) << c.stored.toString().toStdString();
    }

    store->remove(QLatin1StringView("diskWarnings"));
    auto model = makeModel();
    const SignalCount changed(model.get(), &HealthModel::diskWarningsChanged);
    model->setDiskWarnings(true); // the current value: written, nobody told
    // Writing the unchanged value matters: with the key removed, the default becomes an explicit
    // setting in the store.
    EXPECT_EQ(stored("diskWarnings"), true);
    EXPECT_EQ(changed.count(), 0);
    model->setDiskWarnings(false);
    EXPECT_EQ(stored("diskWarnings"), false);
    EXPECT_EQ(changed.count(), 1);
}

// With the real drive reader over a machine whose drive log cannot be read, a refresh still gives a
// report, of unknown status, and the launch check leaves the stored status alone.
TEST_F(HealthModelTest, UnreadableDriveLogGivesAnUnknownReport) {
    HealthModel::Readers real = readers();
    real.drives = [this] {
        // The real monitor is pointed at paths in the temporary folder where the test puts
        // nothing, so the result doesn't depend on the machine it runs on. The NVMe reader keeps
        // paths of its own, and they have to be redirected as well.
        DiskHealthMonitor monitor;
        monitor.mountInfo = dir / "mountinfo";
        monitor.sys = dir.path() / "sys";
        monitor.udevData = dir.path() / "udev";
        monitor.nvme.mountInfo = monitor.mountInfo;
        monitor.nvme.sys = monitor.sys;
        monitor.nvme.dev = dir.path() / "dev";
        return HealthModel::DriveReadings{monitor.internalReport(), monitor.otherVolumes()};
    };
    store->setValue(QLatin1StringView("lastDiskStatus"), QStringLiteral("issues"));
    HealthModel model(*store, false, real);
    auto launched = model.refreshAtLaunch();
    ASSERT_TRUE(waitUntil([&] { return launched.isFinished(); }));
    // A report exists even though nothing could be read. The unknown status, not a missing report,
    // is what tells the launch check to leave the stored value alone.
    ASSERT_TRUE(model.drive());
    EXPECT_EQ(model.drive()->status, DriveStatus::unknown);
    EXPECT_FALSE(model.drive()->smart);
    EXPECT_TRUE(model.otherDrives().empty());
    EXPECT_EQ(stored("lastDiskStatus"), "issues");
}

// The helper's answer becomes the start-up drive's log; no answer, whatever the reason, gives none.
TEST(HealthModelHelperLog, TheHelpersAnswerOrNone) {
    FakeHelper helper;
    // Without a reply set, the fake behaves like a helper that isn't enabled, and the answer is no
    // log rather than an error.
    EXPECT_EQ(HealthModel::helperDriveLog(helper), std::nullopt); // not enabled

    std::vector<HelperRequest> asked;
    helper.reply = [&](const HelperRequest& request) -> std::expected<HelperResponse, HelperClientError> {
        asked.push_back(request);
        // Every number is different, so two fields swapped in the conversion to NVMeHealthLog
        // would show in the comparison below.
        return HelperResponse::driveHealth(DriveHealth{.criticalWarning = 4,
                                                       .temperatureCelsius = 41,
                                                       .availableSpare = 90,
                                                       .availableSpareThreshold = 10,
                                                       .percentageUsed = 3,
                                                       .powerCycles = 12,
                                                       .powerOnHours = 345,
                                                       .unsafeShutdowns = 6,
                                                       .mediaErrors = 7,
                                                       .model = "Helper NVMe"});
    };
    EXPECT_EQ(HealthModel::helperDriveLog(helper),
              (StartupDriveLog{NVMeHealthLog{4, 41, 90, 10, 3, 12, 345, 6, 7}, "Helper NVMe"}));
    // The whole list is compared, so this also proves that the helper was asked exactly once.
    EXPECT_EQ(asked, std::vector{HelperRequest::readDriveHealth()});

    // Three ways to fail: the helper reports an error, the connection breaks, or the answer is
    // valid but of another kind. The last one must be checked by kind, since it arrives as a
    // success.
    const std::expected<HelperResponse, HelperClientError> others[] = {
        std::unexpected(HelperClientError::helper(HelperFailure::commandFailed("no NVMe drive"))),
        std::unexpected(HelperClientError::connectionFailed("timeout")),
        HelperResponse::pong(2), // an older helper's kind of answer
    };
    for (const auto& answer : others) {
        helper.reply = [&](const HelperRequest&) { return answer; };
        EXPECT_EQ(HealthModel::helperDriveLog(helper), std::nullopt);
    }
}

class HealthWiringTest : public AppModelTest {};

TEST_F(HealthWiringTest, LaunchAlertReachesTheApplicationAlert) {
    AppModel::Services withIssues = services();
    withIssues.healthReaders.drives = [] {
        return HealthModel::DriveReadings{startupDrive(DriveStatus::issues), {}};
    };
    // No battery is reported, which keeps the battery of the machine running the test out of the
    // result.
    withIssues.healthReaders.battery = [] { return std::optional<BatteryHealth>(); };
    AppModel model(std::move(withIssues));
    // No alert callback is set here, unlike in the fixture above. The alert can reach errorText()
    // and errorAction() only if AppModel has connected its health model itself.
    auto launched = model.health()->refreshAtLaunch();
    ASSERT_TRUE(waitUntil([&] { return launched.isFinished(); }));
    EXPECT_EQ(model.errorAction(), AlertAction::openDiskHealth);
    EXPECT_EQ(model.errorText(), model.t().string(QStringLiteral("error.diskIssues")));
}

} // namespace
} // namespace sorvane::testing
