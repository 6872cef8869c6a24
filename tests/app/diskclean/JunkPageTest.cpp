/*
 * Runs the junk page's presenter and the sidebar on a whole application model over a temporary
 * home with junk in it. The page is opened, which starts a scan, and the tests follow its state
 * through selecting, cleaning and cancelling. Cleans go through the application model's own
 * services here, so files do leave their place. Waits poll the model or the page, since scans and
 * cleans finish later than the calls that start them.
 */
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "app/diskclean/JunkPresenter.hpp"
#include "app/shell/SidebarPresenter.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/model/JunkFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::TempDir;
using testing::waitUntil;

// The junk page's presenter on the application model, over the fixture home's junk.
class JunkPageTest : public AppModelTest {
protected:
    // The base fixture's rules folder and running applications are replaced here, before a test
    // calls makeModel().
    JunkPageTest() {
        testing::writeJunkRules(junkRules);
        rulesFolder = junkRules.path();
        runningApps = std::make_shared<StaticRunningApps>(std::unordered_set<std::string>{"busyapp"});
    }

    TempDir junkRules;
    testing::JunkFiles files = testing::writeJunk(home);
};

TEST_F(JunkPageTest, TheDockFollowsTheSelectionAndTheSettings) {
    const auto model = makeModel();
    JunkPresenter page;
    page.setModel(model.get());
    JunkModel& junk = *model->junk();

    page.appear();
    EXPECT_TRUE(page.scanning());
    EXPECT_TRUE(page.showsProgress());
    // Opening the page again while the scan runs starts none.
    page.appear();
    ASSERT_TRUE(waitUntil([&] { return junk.scanRun().state.phase == ScanPhase::done; }));
    page.appear();
    EXPECT_FALSE(page.scanning());
    EXPECT_EQ(page.listState(), "list");
    EXPECT_EQ(page.pageModeText(), "dock");
    EXPECT_TRUE(page.cleanEnabled());
    EXPECT_FALSE(page.showsDryRun());
    EXPECT_FALSE(page.showsDeleteDetail());

    // Both settings are changed on the application model; the page has to follow without a new
    // scan or another appear().
    model->setDryRun(true);
    model->setTrashFirst(false);
    EXPECT_TRUE(page.showsDryRun());
    EXPECT_TRUE(page.showsDeleteDetail());

    // Nothing selected: the plain page, and the shortcut does nothing.
    for (const JunkGroup& group : junk.report()->groups) junk.setRuleSelected(group.rule, false);
    EXPECT_EQ(page.pageModeText(), "plain");
    EXPECT_FALSE(page.cleanEnabled());
    page.clean();
    EXPECT_EQ(junk.cleanRun().state.phase, CleanPhase::idle);

    // Opens dev, opens logs, then closes dev again, so logs alone stays expanded.
    page.toggle(QStringLiteral("test.dev"));
    page.toggle(QStringLiteral("test.logs"));
    page.toggle(QStringLiteral("test.dev"));
    EXPECT_EQ(page.expanded(), QStringList{QStringLiteral("test.logs")});
}

TEST_F(JunkPageTest, ACleanShowsItsResultUntilDone) {
    const auto model = makeModel();
    JunkPresenter page;
    page.setModel(model.get());
    JunkModel& junk = *model->junk();
    page.appear();
    ASSERT_TRUE(waitUntil([&] { return junk.hasReport(); }));

    page.clean();
    // True as soon as clean() returns, and the button is disabled at the same time, so a second
    // press cannot start another clean.
    EXPECT_TRUE(page.cleaning());
    EXPECT_FALSE(page.cleanEnabled());
    ASSERT_TRUE(waitUntil([&] { return page.pageModeText() == "result"; }));
    // Another feature's clean-up does not replace the junk page's result.
    model->recordCleanup(CleanupResult{1, 1, {}, 1}, true);
    ASSERT_NE(model->cleanupReport("junk"), nullptr);
    // Alpha, beta and build, the three items selected by default. The other clean-up recorded a
    // result of one item, so a mix-up would show as 1.
    EXPECT_EQ(model->cleanupReport("junk")->result.removedItems, 3);

    page.dismissResult();
    EXPECT_NE(page.pageModeText(), "result");
    EXPECT_FALSE(std::filesystem::exists(files.alpha));
}

TEST_F(JunkPageTest, CancellingTheFirstScanLeavesThePlaceholderAndTheNotice) {
    const auto model = makeModel();
    JunkPresenter page;
    page.setModel(model.get());
    page.appear();
    // Sent before the test waits, so it reaches the scan while it is still running.
    page.cancel();
    ASSERT_TRUE(waitUntil([&] { return !page.scanning(); }));
    EXPECT_FALSE(page.hasReport());
    EXPECT_TRUE(page.cancelledVisible());
    EXPECT_EQ(page.listState(), "");
    EXPECT_EQ(page.pageModeText(), "plain");
}

TEST_F(JunkPageTest, TheSidebarLightsTheSpaceDotFromTheJunkReport) {
    const auto model = makeModel();
    SidebarPresenter sidebar;
    sidebar.setModel(model.get());
    EXPECT_TRUE(sidebar.attention().isEmpty());
    // 100,000,000 allocated bytes of cache, without writing them.
    home.file(".cache/huge/blob");
    {
        const int fd = ::open((home / ".cache/huge/blob").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Reserves real blocks; a file merely extended to this length would be sparse and take up
        // almost nothing. The call returns its error number directly, so zero means success.
        ASSERT_EQ(::posix_fallocate(fd, 0, 100'000'000), 0);
        ::close(fd);
    }
    auto scanned = model->junk()->scan();
    ASSERT_TRUE(waitUntil([&] { return scanned.isFinished(); }));
    EXPECT_EQ(sidebar.attention(), QStringList{QStringLiteral("space")});
    // Below the mark once the big cache is unticked.
    for (const JunkGroup& group : model->junk()->report()->groups) {
        // The item is the folder directly inside .cache, not the blob in it, hence the match on
        // the folder's name. Unticking changes the choices and not the report being looped over.
        for (const JunkItem& item : group.items)
            if (item.path.text().ends_with("/huge")) model->junk()->setItemSelected(item.path, false);
    }
    EXPECT_TRUE(sidebar.attention().isEmpty());
}

} // namespace
} // namespace sorvane
