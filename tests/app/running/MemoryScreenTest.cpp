// The memory screen in the running application, its monitor on a fixture machine with a clock the test
// moves: opened from the sidebar, its figures change between ticks, its quit buttons walked with the
// arrows, and it is shot in both appearances and both languages.

#include <QQuickItem>

#include <gtest/gtest.h>

#include "cleanup/SupportDirectory.hpp"
#include "tests/app/monitor/MonitorMachine.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {
namespace {

// The machine comes first, so the application reads it from its start.
class MemoryScreenTest : public MonitorMachine, public RunningApp {
protected:
    MemoryScreenTest()
        : RunningApp({}, [this](AppModel::Services& services) { services.monitorSources = sources(); }) {
        launch(4101, "org.example.Browser", "Browser", 1'800'000, 10);
        launch(4102, "org.example.Editor", "Editor", 600'000, 11);
        launch(4103, "org.example.Mail", "Mail", 250'000, 12);
        launch(4104, "org.example.Player", "Player", 90'000, 13);
        // The language is stored in the shared home; another test may have left Chinese.
        model().setLanguage(AppLanguage::english);
    }

    MonitorModel& monitor() { return *model().monitor(); }

    QString text(const QString& name) const {
        QQuickItem* found = visibleItem(name);
        return found ? found->property("text").toString() : QString();
    }

    // One tick of the loop: the pause ends and the tick runs, as the clock would have it.
    void tick() {
        now += monitor().memoryViewVisible() ? MonitorModel::visiblePause : MonitorModel::pause;
        loopTimer().fire();
        settle();
    }

    void openMemory() {
        click(visibleItem(QStringLiteral("sidebarRow.speed")));
        if (model().section() != AppSection::memory) click(visibleItem(QStringLiteral("tab.memory")));
        settle();
    }
};

TEST_F(MemoryScreenTest, FiguresChangeBetweenTicksWhileTheScreenIsOpen) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor().loopStarted(); }, 5000));
    const auto logBefore = readFile(SupportDirectory::url(XdgHomes::fromEnvironment(runningHome())) / "activity.log");

    openMemory();
    ASSERT_EQ(model().section(), AppSection::memory);
    EXPECT_TRUE(monitor().memoryViewVisible());
    // 4 GB of apps of 16; the 1 GB cached is available.
    EXPECT_EQ(text(QStringLiteral("percent")), QStringLiteral("25% used"));
    // Until the applications are listed, the list says they are coming.
    EXPECT_EQ(text(QStringLiteral("appsNote")), QStringLiteral("Listing the running apps…"));

    // The next tick comes 3 s after the last one's end, and lists the applications now the screen shows.
    EXPECT_EQ(loopTimer().interval(), MonitorModel::pause);
    meminfo(8'000'000, 1'000'000);
    tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor().topApps().size() == 4; }, 5000));
    settle();
    EXPECT_EQ(text(QStringLiteral("percent")), QStringLiteral("50% used"));
    EXPECT_EQ(loopTimer().interval(), MonitorModel::visiblePause);
    EXPECT_NE(visibleItem(QStringLiteral("app.4101")), nullptr);
    EXPECT_EQ(visibleItem(QStringLiteral("appsNote")), nullptr);

    meminfo(2'000'000, 500'000);
    tick();
    EXPECT_EQ(text(QStringLiteral("percent")), QStringLiteral("13% used"));

    // Inert mode: the helper is off, so the dock says why and its button stays disabled; quit does nothing.
    EXPECT_FALSE(text(QStringLiteral("needsHelper")).isEmpty());
    QQuickItem* free = visibleItem(QStringLiteral("freeMemory"));
    ASSERT_NE(free, nullptr);
    EXPECT_FALSE(free->isEnabled());

    // Leaving the screen slows the loop again.
    model().setSection(AppSection::checkup);
    settle();
    EXPECT_FALSE(monitor().memoryViewVisible());
    EXPECT_EQ(readFile(SupportDirectory::url(XdgHomes::fromEnvironment(runningHome())) / "activity.log"), logBefore);
}

// The arrows walk the column of quit buttons, and a new sample, which draws the list afresh, leaves the
// focus on the same application's button.
TEST_F(MemoryScreenTest, TheArrowsWalkTheQuitButtonsAndTheFocusOutlivesASample) {
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor().loopStarted(); }, 5000));
    openMemory();
    tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor().topApps().size() == 4; }, 5000));
    settle();
    const auto quitOf = [&](int pid) {
        QQuickItem* row = visibleItem(QStringLiteral("app.%1").arg(pid));
        return row ? find(row, QStringLiteral("quit"), true) : nullptr;
    };
    const auto focusedQuit = [&]() -> int {
        for (const int pid : {4101, 4102, 4103, 4104}) {
            QQuickItem* quit = quitOf(pid);
            if (quit && quit == window->activeFocusItem() && quit->property("visualFocus").toBool()) return pid;
        }
        return 0;
    };
    ASSERT_NE(quitOf(4101), nullptr);
    quitOf(4101)->forceActiveFocus(Qt::TabFocusReason);
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(window, key);
        settle();
    };
    press(Qt::Key_Down);
    EXPECT_EQ(focusedQuit(), 4102);
    tick();
    EXPECT_EQ(focusedQuit(), 4102);
    for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
    EXPECT_EQ(focusedQuit(), 4104);
    press(Qt::Key_Up);
    EXPECT_EQ(focusedQuit(), 4103);
    // Inert mode: Return quits nothing, yet the focus stays where it was.
    press(Qt::Key_Return);
    EXPECT_EQ(focusedQuit(), 4103);
}

TEST_F(MemoryScreenTest, Screenshots) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor().loopStarted(); }, 5000));
    openMemory();
    proc.write("meminfo", "MemTotal: 16000000 kB\nMemAvailable: 5000000 kB\nAnonPages: 8200000 kB\n"
                          "Unevictable: 300000 kB\nSUnreclaim: 400000 kB\nKernelStack: 60000 kB\n"
                          "PageTables: 140000 kB\nZswap: 700000 kB\nCached: 2100000 kB\nBuffers: 200000 kB\n");
    tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor().topApps().size() == 4; }, 5000));
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        model().setLanguage(language);
        for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
            model().setTheme(theme);
            settle();
            shot(QStringLiteral("memory-%1-%2")
                     .arg(theme == AppTheme::light ? QStringLiteral("light") : QStringLiteral("dark"),
                          language == AppLanguage::english ? QStringLiteral("en") : QStringLiteral("zh")));
        }
    }
}

} // namespace
} // namespace sorvane::testing
