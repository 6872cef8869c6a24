/*
 * Exercises the uninstall model against a temporary home that holds two applications, an Editor
 * folder and a Tool AppImage. Scanning fills the list, a tick starts a search for leftovers, and a
 * removal waits for that search before it trashes anything, logs it and clears the ticks. Ticks,
 * the open application and the phase are read from the one flow state behind flowRun(). The calls
 * return futures, so a test awaits them before it looks at the disk or the log, except where the
 * state in between is the point.
 */
#include "app/apps/UninstallModel.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/app/apps/UninstallFixture.hpp"

namespace sorvane {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class UninstallModelTest : public UninstallFixture {};

// Both calls are made before either is awaited. The counters must end at 2 of 2, one for each
// application, not doubled by the second caller.
TEST_F(UninstallModelTest, ScanListsTheApplicationsWithProgressAndASecondCallerWaitsForTheSameScan) {
    auto model = std::make_unique<AppModel>(withApps());
    UninstallModel& uninstall = *model->uninstall();
    auto first = uninstall.scan();
    auto second = uninstall.scan();
    // Read before any await, so scan() has to set the phase before it returns.
    EXPECT_EQ(uninstall.appsPhase(), "working");
    ASSERT_TRUE(await(first));
    ASSERT_TRUE(await(second));
    EXPECT_EQ(uninstall.appsPhase(), "done");
    // An assertion rather than an expectation, because the next lines index the list.
    ASSERT_EQ(uninstall.apps().size(), 2u);
    EXPECT_EQ(uninstall.apps()[0].name, "Editor");
    EXPECT_EQ(uninstall.apps()[1].path, tool);
    EXPECT_EQ(uninstall.scanDone(), 2);
    EXPECT_EQ(uninstall.scanTotal(), 2);
    EXPECT_EQ(uninstall.unusedAppsCount(), 0);
    EXPECT_EQ(uninstall.flowRun().state.known, (UninstallFlow::AppSet{editor, tool}));
}

TEST_F(UninstallModelTest, RemovingTrashesTheApplicationItsEntryAndExactLeftoversAndLogsIt) {
    auto model = scannedModel();
    UninstallModel& uninstall = *model->uninstall();
    // Nothing ticked: nothing runs, nothing is logged, no rescan.
    const auto scans = uninstall.appsRun().log.lines().size();
    // Even with nothing to do, remove() has to hand back a future that finishes, or the await
    // fails.
    ASSERT_TRUE(await(uninstall.remove()));
    EXPECT_EQ(uninstall.appsRun().log.lines().size(), scans);
    EXPECT_TRUE(model->activityLog().entries().empty());

    uninstall.toggleChecked(QString::fromStdString(tool));
    // Uninstalling at once, while the leftover search still runs, waits for it: its exact leftovers go too.
    EXPECT_TRUE(uninstall.leftoversPending());
    // The future is kept so that the state can be read first: nothing is marked as being removed
    // while the leftover search is still open.
    auto removal = uninstall.remove();
    EXPECT_TRUE(uninstall.flowRun().state.removing.empty());
    ASSERT_TRUE(await(removal));
    // The test never unticked this folder. It differs from the exact name tool-app, so it starts
    // deselected and its notes survive.
    EXPECT_EQ(uninstall.deselectedLeftovers(), (UninstallModel::PathSet{home / ".config/Tool"}));
    EXPECT_FALSE(fs::exists(tool));
    EXPECT_FALSE(fs::exists(home / ".local/share/applications/tool-app.desktop"));
    EXPECT_FALSE(fs::exists(home / ".config/tool-app"));
    EXPECT_FALSE(fs::exists(home / ".cache/tool-app"));
    EXPECT_TRUE(fs::exists(home / ".config/Tool/notes"));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/Tool.AppImage"));
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, "uninstall");
    EXPECT_EQ(entries[0].detail, "Tool");
    // The AppImage with its launcher is the one application item; then its two exact leftovers.
    EXPECT_EQ(entries[0].removedItems, 3);
    EXPECT_FALSE(model->hasError());
    // No scan() is called here: the removal itself has to bring the list up to date.
    ASSERT_EQ(uninstall.apps().size(), 1u);
    EXPECT_TRUE(uninstall.flowRun().state.checked.empty());
}

TEST_F(UninstallModelTest, AnApplicationStartedAfterItsTickIsSkippedAndCanStillBeUnticked) {
    auto model = scannedModel();
    UninstallModel& uninstall = *model->uninstall();
    uninstall.toggleChecked(QString::fromStdString(editor));
    // Set after the tick on purpose. The plan has to ask again what is running, with no new scan
    // in between.
    running->ids = {"editor"};
    const auto plan = uninstall.plan();
    EXPECT_TRUE(plan.items.empty());
    EXPECT_EQ(plan.skippedRunning.size(), 1u);
    ASSERT_TRUE(await(uninstall.remove()));
    EXPECT_TRUE(fs::exists(editor));
    EXPECT_TRUE(model->activityLog().entries().empty());
    uninstall.toggleChecked(QString::fromStdString(editor));
    EXPECT_TRUE(uninstall.flowRun().state.checked.empty());
}

TEST_F(UninstallModelTest, OnlyASkippedApplicationFailsEvenWhenNamedThroughALink) {
    auto model = scannedModel();
    UninstallModel& uninstall = *model->uninstall();
    // Apps and Applications now lead to the same file under two paths, so comparing the path
    // strings alone would miss the first case.
    fs::create_directory_symlink(home / "Applications", home / "Apps");
    const struct {
        std::string skipped;
        bool fails;
    } cases[] = {
        {home / "Apps/Tool.AppImage", true},
        {tool, true},
        {home / ".cache/tool-app", false},
    };
    for (const auto& c : cases) {
        // The model is shared by the cases; without this the third would still see the error of
        // the second.
        model->setErrorMessage(std::nullopt);
        // Replaces the removal with one that touches nothing and reports a single skipped path. It
        // holds c by reference, so the removal must be awaited within the same round.
        uninstall.setExecute([&](std::vector<CleanupItem>, std::string, std::optional<std::string>) {
            CleanupResult result;
            result.skipped.push_back({c.skipped, "changed"});
            return QtFuture::makeReadyFuture(result);
        });
        // This flips the tick, so it counts on the round before having left Tool unticked.
        uninstall.toggleChecked(QString::fromStdString(tool));
        ASSERT_TRUE(loaded(uninstall, tool));
        ASSERT_TRUE(await(uninstall.remove()));
        EXPECT_EQ(model->hasError(), c.fails) << c.skipped;
        if (c.fails) {
            EXPECT_EQ(model->errorMessage(), model->t().string(QStringLiteral("uninstall.failed")));
        }
        EXPECT_EQ(uninstall.flowRun().state.phase, UninstallFlow::Phase::browsing);
        // A partial failure looks for the leftovers again next time.
        EXPECT_FALSE(uninstall.leftoversByApp().contains(tool));
    }
}

TEST_F(UninstallModelTest, OpenWaitsForTheScanTicksWhatMayGoAndOpensTheFirst) {
    auto model = std::make_unique<AppModel>(withApps());
    UninstallModel& uninstall = *model->uninstall();
    running->ids = {"editor"};
    auto scanning = uninstall.scan();
    // The first path is a program inside the Editor folder and must lead to Editor, which is
    // opened but, as it runs, not ticked. The document belongs to no application and is passed
    // over.
    ASSERT_TRUE(await(uninstall.open({home / ".local/opt/Editor/bin/editor", tool, home / "Documents/file.txt"})));
    EXPECT_TRUE(scanning.isFinished());
    EXPECT_EQ(uninstall.flowRun().state.checked, (UninstallFlow::AppSet{tool}));
    EXPECT_EQ(uninstall.flowRun().state.expanded, editor);

    // Already open: stays open.
    ASSERT_TRUE(await(uninstall.open({home / ".local/share/applications/editor.desktop"})));
    EXPECT_EQ(uninstall.flowRun().state.expanded, editor);
    // A path that leads to no application leaves the open one as it was.
    ASSERT_TRUE(await(uninstall.open({home / "nothing"})));
    EXPECT_EQ(uninstall.flowRun().state.expanded, editor);
}

TEST(UninstallModelDetailTest, NamesUpToThreeApplications) {
    const auto named = [](std::vector<std::string> names) {
        std::vector<InstalledApp> apps;
        for (auto& name : names) apps.push_back({"/" + name, name, "id." + name, {}, {}});
        return UninstallModel::removalDetail(apps);
    };
    EXPECT_EQ(named({}), "");
    EXPECT_EQ(named({"A", "B", "C"}), "A, B, C");
    // With four names the first three are kept and an ellipsis takes the place of the rest.
    EXPECT_EQ(named({"A", "B", "C", "D"}), "A, B, C, \u2026");
}

} // namespace
} // namespace sorvane
