/*
 * Checks what the memory screen shows: first the plain arithmetic on hand-made snapshots, then a
 * presenter bound to a model that reads a fixture machine. The tests rewrite the fixture's files
 * or the helper's reply, let the monitor read again, and compare texts, flags and rows. Listing
 * applications and purging finish asynchronously, so a test waits before it reads the result. The
 * last test follows the same readings into the sidebar's attention marks.
 */
#include "app/monitor/MemoryPresenter.hpp"
#include "app/model/TextFormatting.hpp"
#include "app/shell/SidebarPresenter.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/monitor/MonitoredAppModel.hpp"

namespace sorvane {
namespace {

using testing::SignalCount;
using testing::waitUntil;
using MemoryPresenterTest = testing::MonitoredAppModel;

// Takes plain byte counts in the order total, apps, wired, compressed, cached. A swapped pair
// still compiles. The pressure keeps its default.
MemorySnapshot snapshot(std::int64_t total, std::int64_t apps, std::int64_t wired, std::int64_t compressed,
                        std::int64_t cached) {
    MemorySnapshot s;
    s.total = ByteCount{total};
    s.apps = ByteCount{apps};
    s.wired = ByteCount{wired};
    s.compressed = ByteCount{compressed};
    s.cached = ByteCount{cached};
    return s;
}

TEST(MemoryArithmetic, UsedPercentRoundsHalvesAwayFromZero) {
    // 495 of 1000 is 49.5 % and rounds up; 4949 of 10000 is 49.49 % and stays at 49, so the value
    // must be rounded once, from the full fraction.
    EXPECT_EQ(MemoryPresenter::usedPercent(snapshot(1000, 495, 0, 0, 0)), 50);
    EXPECT_EQ(MemoryPresenter::usedPercent(snapshot(10000, 4949, 0, 0, 0)), 49);
    // Cached memory is available, not used.
    EXPECT_EQ(MemoryPresenter::usedPercent(snapshot(100, 10, 20, 30, 40)), 60);
    // A total of 0 divides by 1: the plain sum times 100.
    EXPECT_EQ(MemoryPresenter::usedPercent(snapshot(0, 1, 1, 0, 0)), 200);
}

TEST(MemoryArithmetic, SegmentAndFootprintWidths) {
    // A quarter of 600 pt is 150, less 3 pt: 147.
    EXPECT_DOUBLE_EQ(MemoryPresenter::segmentWidth(600, 250, 1000), 147);
    // A part under 3 pt of the bar gets nothing; a total of 0 divides by 1.
    EXPECT_DOUBLE_EQ(MemoryPresenter::segmentWidth(600, 4, 1000), 0);
    EXPECT_DOUBLE_EQ(MemoryPresenter::segmentWidth(600, 1, 0), 597);
    EXPECT_DOUBLE_EQ(MemoryPresenter::segmentWidth(std::nan(""), 1, 1), 0);

    // The width is footprint over scale times the full width: 80 of 800 over 300 pt gives 30. 1 of
    // 800 would be 0.375 pt, so a floor of 4 keeps the bar visible.
    EXPECT_DOUBLE_EQ(MemoryPresenter::footprintWidth(800, 800, 300), 300);
    EXPECT_DOUBLE_EQ(MemoryPresenter::footprintWidth(80, 800, 300), 30);
    EXPECT_DOUBLE_EQ(MemoryPresenter::footprintWidth(1, 800, 300), 4);
    EXPECT_DOUBLE_EQ(MemoryPresenter::footprintWidth(0, 0, 300), 4);
}

TEST_F(MemoryPresenterTest, TextsFollowTheMonitorAndTheHelper) {
    auto model = makeMonitoredModel();
    MemoryPresenter presenter;
    presenter.setModel(model.get());
    // 4 GB of apps out of 16; the 1 GB cached is available.
    EXPECT_EQ(presenter.percentText(), QStringLiteral("25% used"));
    EXPECT_EQ(presenter.pressureText(), QStringLiteral("Memory pressure: normal"));
    EXPECT_EQ(presenter.pressureTone(), QStringLiteral("good"));
    EXPECT_EQ(presenter.legend().size(), 4);
    EXPECT_EQ(presenter.apps().size(), 0);
    EXPECT_DOUBLE_EQ(presenter.barScale(), 1);

    // Each status is set while the presenter is bound, with no second setModel(), so the texts
    // must follow the model's current state.
    model->setHelperStatus(HelperStatus::notInstalled());
    EXPECT_EQ(presenter.needsHelperText(), QStringLiteral("Freeing memory needs the Sorvane helper."));
    EXPECT_FALSE(presenter.freeEnabled());
    EXPECT_EQ(presenter.freeHelp(), model->t().string(QStringLiteral("error.helperNeeded")));
    EXPECT_EQ(presenter.freeLabel(), QStringLiteral("Free Memory"));
    model->setHelperStatus(HelperStatus::enabled());
    EXPECT_EQ(presenter.needsHelperText(), QString());
    EXPECT_TRUE(presenter.freeEnabled());
    EXPECT_EQ(presenter.freeHelp(), QString());
    // Without systemd the dock says the helper cannot run here, not that it needs turning on.
    model->setHelperStatus(HelperStatus::unsupported("System has not been booted with systemd"));
    EXPECT_EQ(presenter.needsHelperText(),
              QStringLiteral("Freeing memory needs the Sorvane helper, which cannot "
                             "run on this system: it was not started with systemd."));
    EXPECT_FALSE(presenter.freeEnabled());
    EXPECT_EQ(presenter.freeHelp(), model->t().string(QStringLiteral("error.helperNoSystemd")));
    // The language changes while the helper stays unsupported, and the sentence must follow.
    // English is restored because the quit label below is compared in it.
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(presenter.needsHelperText(),
              QStringLiteral("释放内存需要 Sorvane 助手，但此系统不是由 systemd 启动的，无法运行助手。"));
    model->setLanguage(AppLanguage::english);

    // The screen's visibility drives the loop's pace.
    presenter.shown();
    EXPECT_TRUE(model->monitor()->memoryViewVisible());
    presenter.hidden();
    EXPECT_FALSE(model->monitor()->memoryViewVisible());

    launch(50, "org.example.Big", "Big", 800'000, 1);
    launch(60, "org.example.Small", "Small", 80'000, 2);
    // The two processes become rows only through a refresh. Asserting the size first keeps front()
    // off an empty list.
    auto refreshed = model->monitor()->refreshTopApps();
    ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }));
    ASSERT_EQ(presenter.apps().size(), 2);
    EXPECT_EQ(presenter.apps().front().toMap()[QStringLiteral("quitLabel")], QStringLiteral("Quit Big"));
    // The largest row sets the scale: 800,000 KiB in bytes.
    EXPECT_DOUBLE_EQ(presenter.barScale(), 800'000.0 * 1024);
}

// An empty list says whether the applications are still being listed or none runs, in either language,
// and a list with rows says nothing.
TEST_F(MemoryPresenterTest, AnEmptyAppListSaysWhy) {
    auto model = makeMonitoredModel();
    MemoryPresenter presenter;
    presenter.setModel(model.get());
    // The row count is 0 both before the first listing and when nothing runs; this flag tells the
    // two apart.
    ASSERT_FALSE(model->monitor()->topAppsListed());
    EXPECT_EQ(presenter.appsNote(), QStringLiteral("Listing the running apps…"));

    SignalCount changes(&presenter, &MemoryPresenter::changed);
    auto listed = model->monitor()->refreshTopApps();
    ASSERT_TRUE(waitUntil([&] { return listed.isFinished(); }));
    // The rows are empty before and after, so the end of the listing itself must be signalled, or
    // a view would keep the old note.
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(presenter.apps().empty());
    EXPECT_TRUE(presenter.appsNote().startsWith(QStringLiteral("None of your apps is open.")));
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_TRUE(presenter.appsNote().startsWith(QStringLiteral("你没有打开任何应用。")));

    launch(50, "org.example.Big", "Big", 800'000, 1);
    auto again = model->monitor()->refreshTopApps();
    ASSERT_TRUE(waitUntil([&] { return again.isFinished(); }));
    EXPECT_EQ(presenter.apps().size(), 1);
    EXPECT_EQ(presenter.appsNote(), QString());
}

TEST_F(MemoryPresenterTest, FreedAmountShowsOnlyAfterARealPurge) {
    auto model = makeMonitoredModel();
    model->setHelperStatus(HelperStatus::enabled());
    MemoryPresenter presenter;
    presenter.setModel(model.get());
    // A dry run reaches done without a wait and measures nothing, so the label must not turn into
    // an amount.
    model->setDryRun(true);
    presenter.freeMemory();
    EXPECT_EQ(model->monitor()->purgePhase(), ScanPhase::done);
    EXPECT_EQ(presenter.freeLabel(), QStringLiteral("Free Memory"));

    model->setDryRun(false);
    // The reply empties the page cache before it answers, which places the drop between the
    // monitor's readings before and after the request: 1,000,000 KiB less 0 is the amount in the
    // label.
    helper.reply = [this](const HelperRequest&) {
        meminfo(4'000'000, 0);
        return HelperResponse::taskFinished(0, "");
    };
    presenter.freeMemory();
    // Read straight after the call, while the request is still under way.
    EXPECT_TRUE(presenter.freeWorking());
    EXPECT_FALSE(presenter.freeEnabled());
    ASSERT_TRUE(waitUntil([&] { return model->monitor()->purgePhase() == ScanPhase::done; }));
    EXPECT_EQ(presenter.freeLabel(),
              QStringLiteral("Freed ") + formatMemoryBytes(model->t(), 1'000'000 * 1024));
}

TEST_F(MemoryPresenterTest, SidebarSpeedDotFollowsMemoryPressure) {
    auto model = makeMonitoredModel();
    SidebarPresenter sidebar;
    sidebar.setModel(model.get());
    EXPECT_FALSE(sidebar.attention().contains(QStringLiteral("speed")));
    // Some task was stalled for 40 % of the last ten seconds, and all of them at once for 25 %.
    // The file has no effect until sample() reads it.
    proc.write("pressure/memory", "some avg10=40.00 avg60=0 avg300=0 total=1\nfull avg10=25.00 avg60=0 avg300=0 total=1\n");
    model->monitor()->sample();
    EXPECT_EQ(model->monitor()->memory().pressure, MemorySnapshot::Pressure::critical);
    EXPECT_TRUE(sidebar.attention().contains(QStringLiteral("speed")));
}

} // namespace
} // namespace sorvane
