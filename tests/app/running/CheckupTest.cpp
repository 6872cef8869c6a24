// The home screen in the running application: the page it opens on, a checkup started from the scan
// button and from Ctrl+R, the done state over a fixture home with junk to find, and screenshots of the
// three states in both appearances and languages.

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <QQuickItem>

#include <gtest/gtest.h>

#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

class CheckupTest : public RunningApp {
protected:
    void awaitDone() {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return model().checkup()->checkupPhase() == ScanPhase::done; }, 60000));
        settle();
    }

    // 300 MB of allocated cache in the fixture home, so that the checkup finds junk.
    static void writeCache() {
        const auto folder = std::filesystem::path(runningHome()) / ".cache/screenshot-app";
        std::filesystem::create_directories(folder);
        const int fd = ::open((folder / "cache.bin").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::posix_fallocate(fd, 0, 300'000'000), 0);
        ::close(fd);
    }

    // `enter` brings the state about, `leave` ends it after the shot.
    void shots(const QString& state, const std::function<void()>& enter, const std::function<void()>& leave = {}) {
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
            model().setLanguage(language);
            for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
                model().setTheme(theme);
                enter();
                shot(QStringLiteral("home-") + state + u'-' + (theme == AppTheme::dark ? "dark" : "light") +
                     (language == AppLanguage::english ? "" : "-zh-Hans"));
                if (leave) leave();
            }
        }
        model().setLanguage(AppLanguage::english);
        model().setTheme(AppTheme::light);
    }
};

TEST_F(CheckupTest, OpensOnTheHomeScreenAndTheScanButtonStartsOneCheckup) {
    settle();
    ASSERT_NE(visibleItem(QStringLiteral("idleContent")), nullptr);
    ASSERT_NE(visibleItem(QStringLiteral("glanceStrip")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("glance.memory")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("glance.junk")), nullptr);
    EXPECT_EQ(visibleItem(QStringLiteral("heroBand")), nullptr);

    int started = 0;
    QObject::connect(model().checkup(), &CheckupModel::checkupPhaseChanged, [&] {
        if (model().checkup()->isWorking()) ++started;
    });
    QQuickItem* button = visibleItem(QStringLiteral("scanButton"));
    ASSERT_NE(button, nullptr);
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(model().checkup()->isWorking());
    awaitDone();
    EXPECT_EQ(started, 1);
    EXPECT_NE(visibleItem(QStringLiteral("doneContent")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("scanAgain")), nullptr);

    // A glance card opens its section; Ctrl+R comes back and runs the checkup again.
    click(visibleItem(QStringLiteral("glance.junk")));
    EXPECT_EQ(model().section(), AppSection::junk);
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(model().section(), AppSection::checkup);
    EXPECT_EQ(started, 2);
    awaitDone();
}

TEST_F(CheckupTest, ScreenshotsOfIdleWorkingAndDone) {
    settle();
    shots(QStringLiteral("idle"), [&] { settle(); });

    // Working: caught before the scans' results come back, part of the way through.
    shots(
        QStringLiteral("working"),
        [&] {
            model().checkup()->run();
            model().checkup()->setJunkFraction(1);
            model().checkup()->setAppsProgress(1, 2);
            EXPECT_NE(visibleItem(QStringLiteral("workingContent")), nullptr);
            EXPECT_EQ(visibleItem(QStringLiteral("percent"))->property("text").toString(), "72");
        },
        [&] { awaitDone(); });

    writeCache();
    model().checkup()->run();
    awaitDone();
    ASSERT_TRUE(model().junk()->selectedBytes().bytes >= 300'000'000);
    EXPECT_NE(visibleItem(QStringLiteral("finding.junk")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("fixAll")), nullptr);
    shots(QStringLiteral("done"), [&] { settle(); });
    std::filesystem::remove_all(std::filesystem::path(runningHome()) / ".cache/screenshot-app");
}

} // namespace
} // namespace sorvane::testing
