// The checkup and the activity report on the real application model over a fixture home: a checkup run
// end to end, and a junk clean that the report then shows.

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>

#include "app/checkup/ReportPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "app/checkup/FindingRowPresenter.hpp"
#include "app/shell/SidebarPresenter.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "scanning/StartupItemScanner.hpp"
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
        // The home's own start-up folders and applications only, so the machine's own add nothing.
        s.startupSources = [this](const std::string& user) {
            auto sources = StartupModel::systemSources(user);
            sources.scanStartupItems = [this] {
                return StartupItemScanner(home.str(), nullptr,
                                          StartupItemScanner::linuxDirectories(home / ".config", home / ".local/share",
                                                                               home / "system"))
                    .scan();
            };
            return sources;
        };
        s.applications = AppInventory(home.str(), std::vector<std::string>{},
                                      DesktopApplications{home.str(), home / ".local/share", {}, {}, {}});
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
    EXPECT_TRUE(std::filesystem::exists(SupportDirectory::url(XdgHomes::under(home.str())) / "scores.json"));
    ASSERT_TRUE(Settings(*settings).lastCheckup());

    // Dismissing the finding is kept across launches.
    checkup.ignore(CheckupFinding::lowSpace);
    EXPECT_EQ(checkup.openFindingCount(), 0);
    AppModel again(journeyServices());
    EXPECT_EQ(again.checkup()->ignoredFindings(), CheckupFindingSet{CheckupFinding::lowSpace});
    EXPECT_EQ(again.checkup()->lastCheckup(), checkup.lastCheckup());
}

// A broken autostart entry and an AppImage last opened two years ago: the checkup finds both, their rows
// count them, and fix-all sends the broken entry to the Trash while the application stays.
TEST_F(CheckupJourneyTest, TheCheckupFindsBrokenStartupItemsAndUnusedAppsAndFixesTheBrokenOnes) {
    const std::string broken =
        home.write(".config/autostart/gone.desktop", "[Desktop Entry]\nName=Gone\nExec=/nonexistent/gone-tool\n");
    const std::string tool = home.write("Applications/Tool.AppImage", std::string("\x7f" "ELF", 4) + std::string(6000, 'x'));
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    home.write(".local/share/applications/tool-app.desktop",
               "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + tool + "\n");
    const timespec twoYearsAgo{::time(nullptr) - 2 * 366 * 24 * 3600, 0};
    const timespec times[2] = {twoYearsAgo, twoYearsAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, tool.c_str(), times, 0), 0);

    AppModel model(journeyServices());
    CheckupModel& checkup = *model.checkup();
    SidebarPresenter sidebar;
    sidebar.setModel(&model);
    std::vector<double> progress;
    QObject::connect(&checkup, &CheckupModel::checkupProgressChanged,
                     [&] { progress.push_back(checkup.checkupProgress()); });
    await(checkup.run());
    ASSERT_EQ(checkup.checkupPhase(), ScanPhase::done);
    EXPECT_TRUE(checkup.startupFinished());
    EXPECT_DOUBLE_EQ(checkup.appsFraction(), 1);
    EXPECT_GT(progress.size(), 2U);
    EXPECT_EQ(checkup.findings(), (std::vector{CheckupFinding::lowSpace, CheckupFinding::brokenStartup,
                                               CheckupFinding::unusedApps}));
    EXPECT_EQ(model.startup()->brokenCount(), 1);
    EXPECT_EQ(model.uninstall()->unusedAppsCount(), 1);
    EXPECT_EQ(sidebar.attention(), QStringList{QStringLiteral("speed")});

    FindingRowPresenter row;
    row.setModel(&model);
    row.setFinding(QStringLiteral("brokenStartup"));
    EXPECT_EQ(row.title(), model.t().plural("finding.broken", 1));
    EXPECT_EQ(row.valueText(), "1");
    row.setFinding(QStringLiteral("unusedApps"));
    EXPECT_EQ(row.title(), model.t().plural("finding.unused", 1));
    EXPECT_EQ(row.valueText(), "1");

    // Dismissing a row reaches the checkup and lowers the open count; undoing it restores it.
    checkup.ignore(QStringLiteral("unusedApps"));
    EXPECT_EQ(checkup.openFindingCount(), 2);
    checkup.unignore(QStringLiteral("unusedApps"));
    EXPECT_EQ(checkup.openFindingCount(), 3);

    await(checkup.fixAll());
    ASSERT_TRUE(waitUntil([&] { return model.startup()->brokenCount() == 0; }));
    EXPECT_FALSE(std::filesystem::exists(broken));
    EXPECT_TRUE(std::filesystem::exists(dataHome / "Trash/files/gone.desktop"));
    EXPECT_TRUE(std::filesystem::exists(tool));
    EXPECT_TRUE(sidebar.attention().isEmpty());
    EXPECT_EQ(checkup.findings(), (std::vector{CheckupFinding::lowSpace, CheckupFinding::unusedApps}));
    const auto entries = model.activityLog().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, "startup");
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
    EXPECT_EQ(report.freedText(), formatFileBytes(model.t(), model.lastCleanup()->freedBytes));
    EXPECT_EQ(report.cleanupsText(), model.t().plural("report.cleanups", 1));
    ASSERT_EQ(report.recent().size(), 1);
    const QVariantMap row = report.recent()[0].toMap();
    EXPECT_EQ(row["sentence"].toString(), model.t().string("report.did.junk"));
    // The junk went to the Trash, and the row says so rather than calling it freed.
    EXPECT_EQ(row["bytes"].toString(), model.t().format(QStringLiteral("report.toTrash"),
                                                        {formatFileBytes(model.t(), model.lastCleanup()->trashedBytes)}));
    EXPECT_EQ(report.tiles()[0].toMap()["value"].toString(), QString::number(model.lastCleanup()->removedItems));
    // No score yet and no checkup done: the score tile has nothing to show.
    EXPECT_EQ(report.tiles()[3].toMap()["value"].toString(), "—");

    // The other period is built anew; a line another writer added is read when the screen is shown again.
    report.setPeriod("allTime");
    ASSERT_TRUE(waitUntil([&] { return report.ready(); }));
    EXPECT_EQ(report.bars().size(), 1);
    ASSERT_TRUE(model.activityLog().append({std::chrono::system_clock::now(), "uninstall", 3, 500, 0, false, "Editor"}));
    report.refresh();
    ASSERT_TRUE(waitUntil([&] { return report.report() && report.report()->cleanups == 2; }));
    EXPECT_EQ(report.recent()[0].toMap()["sentence"].toString(),
              model.t().format("report.did.uninstallLeftovers.many", {QStringLiteral("Editor"), qint64{2}}));
}

} // namespace
} // namespace sorvane::testing
