// The figures the report reads off the log after a journey: a clean-up, three applications uninstalled
// in two runs, three startup items fixed (one of them a unit with its link). Each count equals what went.

#include <filesystem>
#include <string>
#include <vector>

#include "app/apps/UninstallModel.hpp"
#include "app/checkup/ReportContent.hpp"
#include "cleanup/ActivityReport.hpp"
#include "cleanup/UninstallPlanner.hpp"
#include "core/IcuCalendar.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;
using Mode = CleanupItem::Mode;

class CountsJourneyTest : public AppModelTest {
protected:
    CleanupResult await(QFuture<CleanupResult> future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.isFinished() && future.resultCount() == 1 ? future.result() : CleanupResult{};
    }
    // An AppImage in the home folder with its launcher and, when given, data left in the home.
    UninstallPlanner::Entry app(const std::string& name, bool withData) {
        const std::string program = home.write("Applications/" + name + ".AppImage", "\x7f" "ELF");
        const std::string launcher = home.write(".local/share/applications/" + name + ".desktop", "[Desktop Entry]");
        UninstallPlanner::Entry entry{
            .app = InstalledApp{program, name, "appimagekit-" + name, ByteCount{4}, std::nullopt,
                                InstalledApp::Kind::appImage, launcher},
            .leftovers = {},
        };
        if (withData) {
            home.write(".config/" + name + "/settings.ini", "x=1");
            entry.leftovers.push_back(Leftover{.path = home / (".config/" + name), .location = "config"});
        }
        return entry;
    }
    CleanupResult uninstall(std::vector<UninstallPlanner::Entry> entries, AppModel& model) {
        const auto plan = UninstallPlanner::plan(entries, {}, {});
        return await(model.execute(plan.items, "uninstall", UninstallModel::removalDetail(plan.apps)));
    }
};

TEST_F(CountsJourneyTest, TheReportsCountsAreWhatTheLogHolds) {
    const auto model = makeModel();
    const std::string cache = home.write(".cache/thumbs/a.png", "12345");
    EXPECT_EQ(await(model->execute({{cache, home.str(), ByteCount{5}, Mode::trash}}, "junk", std::nullopt))
                  .removedItems,
              1);

    // Two applications in one run (each with its launcher and data), one more in another. A program and
    // its launcher are the one application item the page offered.
    EXPECT_EQ(uninstall({app("Notetaker", true), app("Tidyup", true)}, *model).removedItems, 4);
    EXPECT_EQ(uninstall({app("Clipper", false)}, *model).removedItems, 1);

    // Three startup items; the first is a user unit with the link that enables it.
    const std::string unitFolder = home.dir(".config/systemd/user");
    const std::string unit = home.write(".config/systemd/user/sync.service", "[Service]");
    const std::string link = home.write(".config/systemd/user/default.target.wants/sync.service", "[Service]");
    EXPECT_EQ(await(model->execute({{link, unitFolder, ByteCount{}, Mode::trash},
                                    {unit, unitFolder, ByteCount{}, Mode::trash}},
                                   "startup", "sync"))
                  .removedItems,
              2);
    for (const char* name : {"notes.desktop", "tray.desktop"}) {
        const std::string entry = home.write(std::string(".config/autostart/") + name, "[Desktop Entry]");
        EXPECT_EQ(await(model->execute({{entry, home / ".config/autostart", ByteCount{}, Mode::trash}}, "startup",
                                       name))
                      .removedItems,
                  1);
    }

    // An application whose user unit starts it: the unit with the link that enables it is one leftover.
    auto syncer = app("Syncer", false);
    const std::string syncerUnit = home.write(".config/systemd/user/syncer.service", "[Service]");
    const std::string syncerLink = home.write(".config/systemd/user/default.target.wants/syncer.service", "[Service]");
    syncer.leftovers.push_back(Leftover{.path = syncerUnit,
                                        .location = ".config/systemd/user",
                                        .kind = Leftover::Kind::startup,
                                        .links = {syncerLink},
                                        .linkIdentities = {std::nullopt}});
    EXPECT_EQ(uninstall({syncer}, *model).removedItems, 2);
    EXPECT_FALSE(std::filesystem::exists(syncerLink));

    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 7U);
    EXPECT_EQ(entries[1].removedApps, 2);
    EXPECT_EQ(entries[2].removedApps, 1);
    EXPECT_EQ(entries[3].removedApps, 0);
    const auto report = ActivityReport::build(entries, {}, ActivityReport::Period::last30Days,
                                              std::chrono::system_clock::now(), IcuCalendar::current(), 5);
    EXPECT_EQ(report.cleanups, 7);
    EXPECT_EQ(report.itemsCleaned, 1);
    EXPECT_EQ(report.appsRemoved, 4);
    EXPECT_EQ(report.startupItemsFixed, 3);
    // As many leftovers as the page offered: each application's data, and the unit.
    EXPECT_EQ(ReportContent::sentence(entries[1], model->t()), "Uninstalled Notetaker, Tidyup and 2 leftovers");
    EXPECT_EQ(ReportContent::sentence(entries[2], model->t()), "Uninstalled Clipper");
    EXPECT_EQ(ReportContent::sentence(entries[6], model->t()), "Uninstalled Syncer and 1 leftover");
    EXPECT_EQ(ReportContent::sentence(entries[3], model->t()), "Removed 1 startup item");
}

} // namespace
} // namespace sorvane
