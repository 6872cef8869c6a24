// The menu-bar panel as "--panel" opens it, in an ordinary window beside the main one: its meters follow
// the monitor, its footer brings the main window forward, and it is shot with and without the junk hero,
// with five and three application rows, in both appearances and both languages.

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <QQuickItem>

#include <gtest/gtest.h>

#include "tests/app/monitor/MonitorMachine.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

class MenuBarPanelTest : public MonitorMachine, public RunningApp {
protected:
    MenuBarPanelTest()
        : RunningApp({QStringLiteral("--panel")},
                     [this](AppModel::Services& services) { services.monitorSources = sources(); }) {
        const char* names[] = {"Browser", "Editor", "Mail", "Player", "Terminal", "Notes"};
        for (int i = 0; i < 6; ++i) {
            launch(5101 + i, "org.example." + std::string(names[i]), names[i], 1'900'000 / (i + 1), 10 + i);
        }
        panel = app->panelWindow();
        // The language is stored in the shared home; another test may have left Chinese.
        model().setLanguage(AppLanguage::english);
    }
    ~MenuBarPanelTest() override {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(runningHome()) / ".cache/org.example.Viewer", ignored);
    }

    QQuickItem* panelItem(const QString& name) const { return find(panel->contentItem(), name, true); }
    QString panelText(const QString& name) const {
        QQuickItem* found = panelItem(name);
        return found ? found->property("text").toString() : QString();
    }
    // A click in the panel's own window.
    void clickIn(QQuickItem* target) const {
        ASSERT_NE(target, nullptr);
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(panel, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    int rows() const {
        int count = 0;
        for (int i = 0; i < 6; ++i) count += panelItem(QStringLiteral("app.%1").arg(5101 + i)) ? 1 : 0;
        return count;
    }
    void waitForApps() {
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().monitor()->topApps().size() == 6; }, 5000));
        settle();
    }
    void shotPanel(const QString& state) {
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
            model().setLanguage(language);
            for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
                model().setTheme(theme);
                settle();
                const QImage image = panel->grabWindow();
                ASSERT_FALSE(image.isNull());
                EXPECT_TRUE(image.save(QDir(QStringLiteral(SORVANE_SCREENSHOT_DIR))
                                           .filePath(QStringLiteral("panel-%1-%2-%3.png")
                                                         .arg(state, theme == AppTheme::light ? "light" : "dark",
                                                              language == AppLanguage::english ? "en" : "zh"))));
            }
        }
        model().setLanguage(AppLanguage::english);
    }
    // A cache of 180 MB in the home folder, found by the junk scan.
    void bigCache() const {
        const auto folder = std::filesystem::path(runningHome()) / ".cache/org.example.Viewer";
        std::filesystem::create_directories(folder);
        const int fd = ::open((folder / "tiles.db").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::posix_fallocate(fd, 0, 180'000'000), 0);
        ::close(fd);
    }

    QQuickWindow* panel = nullptr;
};

TEST_F(MenuBarPanelTest, OpensAsAWindowFollowsTheMonitorAndOpensTheMainWindow) {
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->width(), 344);
    waitForApps();
    // Memory and processor only give five rows; a drive report read at start adds the storage meter.
    const int startRows = model().health()->drive() ? 3 : 5;
    EXPECT_EQ(rows(), startRows);
    EXPECT_EQ(panelText(QStringLiteral("title")), QStringLiteral("Sorvane"));
    EXPECT_EQ(panelText(QStringLiteral("status")), QStringLiteral("No checkup yet"));

    // With the helper off the free-memory button only explains, and a hint leaves five rows.
    model().setHelperStatus(HelperStatus::notInstalled());
    settle();
    clickIn(panelItem(QStringLiteral("freeMemory")));
    EXPECT_EQ(panelText(QStringLiteral("hint")), QStringLiteral("Freeing memory needs the Sorvane helper."));
    EXPECT_EQ(rows(), startRows);

    // A drive report adds the storage meter, and the rows shrink to three.
    DriveReport drive;
    drive.capacity = ByteCount{1'000'000'000'000};
    drive.available = ByteCount{9'000'000'000};
    model().health()->setDrive(drive);
    settle();
    EXPECT_EQ(rows(), 3);
    EXPECT_NE(panelItem(QStringLiteral("meter.storage")), nullptr);

    // The open button selects the checkup and brings the main window forward.
    model().setSection(AppSection::memory);
    clickIn(panelItem(QStringLiteral("openMain")));
    EXPECT_EQ(model().section(), AppSection::checkup);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MenuBarPanelTest, ScreenshotsWithAndWithoutTheJunkHero) {
    ASSERT_NE(panel, nullptr);
    waitForApps();
    shotPanel(QStringLiteral("5rows"));

    DriveReport drive;
    drive.capacity = ByteCount{1'000'000'000'000};
    drive.available = ByteCount{412'000'000'000};
    model().health()->setDrive(drive);
    settle();
    EXPECT_EQ(rows(), 3);
    shotPanel(QStringLiteral("3rows"));

    bigCache();
    auto scan = model().junk()->scan();
    ASSERT_TRUE(QTest::qWaitFor([&] { return scan.isFinished(); }, 20000));
    settle();
    ASSERT_NE(panelItem(QStringLiteral("junkHero")), nullptr);
    EXPECT_EQ(rows(), 3);
    shotPanel(QStringLiteral("hero"));
}

// A system not started with systemd can run no helper: the button is off and the panel says why unasked.
TEST_F(MenuBarPanelTest, WithoutSystemdFreeMemoryIsOffAndSaysWhy) {
    ASSERT_NE(panel, nullptr);
    model().setHelperStatus(HelperStatus::unsupported("System has not been booted with systemd"));
    settle();
    QQuickItem* button = panelItem(QStringLiteral("freeMemory"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(
        panelText(QStringLiteral("hint")),
        QStringLiteral("Freeing memory needs the Sorvane helper, which cannot run on this system: it was not "
                       "started with systemd."));
}

// Started without "--panel", the panel opens when a second start asks for it, and comes back once closed.
class PanelOnRequestTest : public RunningApp {};

TEST_F(PanelOnRequestTest, ShowPanelOpensTheRunningInstancesPanelAndBringsItBack) {
    EXPECT_EQ(app->panelWindow(), nullptr);
    app->showPanel();
    QQuickWindow* panel = app->panelWindow();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    panel->close();
    settle();
    EXPECT_FALSE(panel->isVisible());
    app->showPanel();
    EXPECT_EQ(app->panelWindow(), panel);
    EXPECT_TRUE(panel->isVisible());
}

} // namespace
} // namespace sorvane::testing
