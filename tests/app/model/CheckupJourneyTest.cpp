// The checkup and the activity report on the real application model over a fixture home: a checkup run
// end to end, and a junk clean that the report then shows.

#include <filesystem>

#include "app/checkup/ReportPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/model/JunkFixture.hpp"

namespace sorvane::testing {
namespace {

class RecordingNotifier final : public Notifying {
public:
    void post(const QString& title, const QString& body) override { posted.push_back(title + " | " + body); }
    std::vector<QString> posted;
};

class CheckupJourneyTest : public AppModelTest {
protected:
    CheckupJourneyTest() {
        writeJunkRules(junkRules);
        rulesFolder = junkRules.path();
    }

    AppModel::Services journeyServices() {
        auto s = services();
        // A start-up drive short of room, no battery, no Wi-Fi.
        s.healthReaders = HealthModel::Readers{
            .drives =
                [] {
                    DriveReport drive;
                    drive.name = "Root";
                    drive.volumePath = "/";
                    drive.capacity = ByteCount{500'000'000'000};
                    drive.available = ByteCount{20'000'000'000};
                    drive.status = DriveStatus::healthy;
                    return HealthModel::DriveReadings{drive, {}};
                },
            .battery = [] { return std::optional<BatteryHealth>(); },
            .wifi = [] { return std::optional<WiFiStatus>(); },
        };
        s.notifier = notifier;
        return s;
    }

    static void await(const QFuture<void>& future) { ASSERT_TRUE(waitUntil([&] { return future.isFinished(); })); }

    TempDir junkRules;
    JunkFiles files = writeJunk(home);
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
};

TEST_F(CheckupJourneyTest, ACheckupRunsEveryScanAndRecordsOneScore) {
    AppModel model(journeyServices());
    CheckupModel& checkup = *model.checkup();
    EXPECT_EQ(checkup.checkupPhase(), ScanPhase::idle);
    ASSERT_TRUE(waitUntil([&] { return model.hasFullDiskAccess(); }));
    auto run = checkup.run();
    // The home screen's progress follows the junk scan through the wiring.
    await(run);
    EXPECT_EQ(checkup.checkupPhase(), ScanPhase::done);
    EXPECT_DOUBLE_EQ(checkup.junkFraction(), 1);
    EXPECT_TRUE(model.junk()->hasReport());
    ASSERT_TRUE(model.health()->drive());
    EXPECT_EQ(checkup.findings(), std::vector{CheckupFinding::lowSpace});
    EXPECT_EQ(checkup.openFindingCount(), 1);

    const auto scores = model.scoreHistory().load();
    ASSERT_EQ(scores.size(), 1U);
    EXPECT_EQ(scores[0].score, checkup.score());
    EXPECT_TRUE(std::filesystem::exists(SupportDirectory::url(home.str()) / "scores.json"));
    ASSERT_TRUE(Settings(*settings).lastCheckup());

    // Dismissing the finding is kept across launches.
    checkup.ignore(CheckupFinding::lowSpace);
    EXPECT_EQ(checkup.openFindingCount(), 0);
    AppModel again(journeyServices());
    EXPECT_EQ(again.checkup()->ignoredFindings(), CheckupFindingSet{CheckupFinding::lowSpace});
    EXPECT_EQ(again.checkup()->lastCheckup(), checkup.lastCheckup());
}

TEST_F(CheckupJourneyTest, TheReportShowsAJunkCleanWithItsBytes) {
    AppModel model(journeyServices());
    JunkModel& junk = *model.junk();
    await(junk.scan());
    const std::int64_t selected = junk.selectedBytes().bytes;
    ASSERT_GT(selected, 0);
    await(junk.clean(false, false));
    EXPECT_FALSE(std::filesystem::exists(files.alpha));

    ReportPresenter report;
    report.setModel(&model);
    ASSERT_TRUE(waitUntil([&] { return report.ready(); }));
    EXPECT_EQ(report.report()->cleanups, 1);
    EXPECT_EQ(report.freedText(), formatFileBytes(model.lastCleanup()->freedBytes));
    EXPECT_EQ(report.cleanupsText(), model.t().plural("report.cleanups", 1));
    ASSERT_EQ(report.recent().size(), 1);
    const QVariantMap row = report.recent()[0].toMap();
    EXPECT_EQ(row["sentence"].toString(), model.t().string("report.did.junk"));
    EXPECT_EQ(row["bytes"].toString(), formatFileBytes(model.lastCleanup()->freedBytes));
    EXPECT_EQ(report.tiles()[0].toMap()["value"].toString(), QString::number(model.lastCleanup()->removedItems));
    // No score yet and no checkup done: the score tile has nothing to show.
    EXPECT_EQ(report.tiles()[3].toMap()["value"].toString(), "—");

    // The other period is built anew; a new clean-up in the log is picked up without asking.
    report.setPollInterval(std::chrono::milliseconds(20));
    report.setPeriod("allTime");
    ASSERT_TRUE(waitUntil([&] { return report.ready(); }));
    EXPECT_EQ(report.bars().size(), 1);
    ASSERT_TRUE(model.activityLog().append({std::chrono::system_clock::now(), "uninstall", 3, 500, 0, false, "Editor"}));
    ASSERT_TRUE(waitUntil([&] { return report.report() && report.report()->cleanups == 2; }));
    EXPECT_EQ(report.recent()[0].toMap()["sentence"].toString(),
              model.t().format("report.did.uninstallLeftovers.many", {QStringLiteral("Editor"), qint64{2}}));
}

} // namespace
} // namespace sorvane::testing
