// The startup-items, extensions and tune-up screens in the running application, outside inert mode, on
// the shared fixture home: each is opened from its section, scanned, acted on the way a user would, and
// what it did is checked on disk, in the Trash and in the activity log.

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QJSValue>
#include <QQuickItem>
#include <QTimer>

#include <gtest/gtest.h>

#include "cleanup/ProcessRunning.hpp"
#include "scanning/StartupItemScanner.hpp"
#include "tests/app/running/KeyDriving.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

std::string write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << content;
    return path;
}

// Stands in for systemctl, which would stop the units of the machine's own user session.
class RecordingRunner final : public ProcessRunning {
public:
    std::int32_t run(const std::string& executable, const std::vector<std::string>& arguments) const override {
        const std::scoped_lock lock(mutex_);
        calls_.push_back(executable);
        for (const auto& argument : arguments) calls_.back() += " " + argument;
        return 0;
    }
    std::vector<std::string> calls() const {
        const std::scoped_lock lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    mutable std::vector<std::string> calls_;
};

std::shared_ptr<RecordingRunner> stops() {
    static const auto runner = std::make_shared<RecordingRunner>();
    return runner;
}

class AppsScreensTest : public RunningApp {
protected:
    // The fixture's startup items and extensions, with processes stopped as the test says.
    AppsScreensTest()
        : RunningApp(LiveWith{[](AppModel::Services& services) {
              services.startupSources = [fixture = services.startupSources](const std::string& home) {
                  auto sources = fixture(home);
                  sources.runner = stops();
                  return sources;
              };
          }}),
          kept({model().activityLog().file}) {}
    ~AppsScreensTest() override {
        app.reset();
        kept.restore();
    }

    // The helper's status read anew, as on the application's activation; false if it never comes back.
    bool refreshStatus() {
        bool refreshed = false;
        const QMetaObject::Connection watching =
            QObject::connect(&model(), &AppModel::statusRefreshed, [&] { refreshed = true; });
        model().refreshStatus();
        const bool came = waitFor([&] { return refreshed; });
        QObject::disconnect(watching);
        return came;
    }
    static bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) QTest::qWait(10);
        return condition();
    }
    QQuickItem* within(const QString& parent, const QString& child) const {
        QQuickItem* holder = visibleItem(parent);
        return holder ? find(holder, child, true) : nullptr;
    }
    // Shots "<name>-light-<en|zh>" and "<name>-dark-<en|zh>", the window left dark.
    void shotInBothThemes(const QString& name, AppLanguage language) {
        for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
            model().setTheme(theme);
            settle();
            shot(QStringLiteral("%1-%2-%3")
                     .arg(name, theme == AppTheme::light ? "light" : "dark",
                          language == AppLanguage::english ? "en" : "zh"));
        }
    }

    KeptFiles kept;
};

TEST_F(AppsScreensTest, RemovingABrokenEnabledUnitTrashesItsLinkAndItsFileAndLogsIt) {
    const std::string units = configHome() + "/systemd/user";
    const std::string unit = write(units + "/notes-sync.service",
                                   "[Unit]\nDescription=Notes sync\n[Service]\nExecStart=/nonexistent/notes-sync\n");
    write(units + "/never-enabled.service", "[Service]\nExecStart=/nonexistent/idle\n");
    fs::create_directories(units + "/default.target.wants");
    const std::string link = units + "/default.target.wants/notes-sync.service";
    fs::create_symlink("../notes-sync.service", link);
    const std::string entry = write(configHome() + "/autostart/clock.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Clock\nExec=/bin/sh\n");
    const auto logged = model().activityLog().entries().size();

    model().setSection(AppSection::startup);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("startupRow.notes-sync.service")) != nullptr; }));
    EXPECT_NE(visibleItem(QStringLiteral("startupRow.clock")), nullptr);
    // A unit that was never enabled starts nothing and is not listed.
    EXPECT_EQ(visibleItem(QStringLiteral("startupRow.never-enabled.service")), nullptr);
    shot(QStringLiteral("startup-list"));

    click(within(QStringLiteral("startupRow.notes-sync.service"), QStringLiteral("remove")));
    ASSERT_NE(visibleItem(QStringLiteral("confirmAction")), nullptr);
    // The dialog names the item as its row does.
    EXPECT_EQ(visibleItem(QStringLiteral("confirmTitle"))->property("text").toString(),
              QStringLiteral("Remove “Notes sync”?"));
    click(visibleItem(QStringLiteral("confirmAction")));
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("startupRow.notes-sync.service")) == nullptr; }));

    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(unit));
    const auto trashed = trashedPaths();
    EXPECT_TRUE(trashed.contains(link));
    EXPECT_TRUE(trashed.contains(unit));
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_EQ(stops()->calls(), std::vector<std::string>{"/usr/bin/systemctl --user stop -- notes-sync.service"});
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().kind, "startup");
    EXPECT_EQ(entries.back().removedItems, 2);
    EXPECT_EQ(entries.back().detail, "notes-sync.service");
    EXPECT_FALSE(model().hasError());
    fs::remove(entry);
    fs::remove(units + "/never-enabled.service");
}

TEST_F(AppsScreensTest, TrashingAFileManagerPluginMovesItAndLogsIt) {
    const std::string plugin = write(dataHome() + "/nemo/actions/resize.nemo_action",
                                     "[Nemo Action]\nName=Resize\nExec=convert %F\n");
    const auto logged = model().activityLog().entries().size();

    model().setSection(AppSection::extensions);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("extensionRow.resize")) != nullptr; }));
    shot(QStringLiteral("extensions-list"));
    click(within(QStringLiteral("extensionRow.resize"), QStringLiteral("trash")));
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("extensionRow.resize")) == nullptr; }));

    EXPECT_FALSE(fs::exists(plugin));
    EXPECT_TRUE(trashedPaths().contains(plugin));
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().kind, "startup");
    EXPECT_EQ(entries.back().detail, "resize");
    EXPECT_FALSE(model().hasError());
}

// The dock's longest note, that the helper cannot run on a system not started with systemd, is read whole
// at the window's smallest size in either language: it wraps, and the dock grows around it.
TEST_F(AppsScreensTest, TheTuneUpNoteWithoutSystemdIsWholeAtTheSmallestWindow) {
    ASSERT_TRUE(refreshStatus());
    model().setHelperStatus(HelperStatus::unsupported("not started with systemd"));
    window->resize(window->minimumSize());
    model().setSection(AppSection::tuneUp);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("prompt")) != nullptr; }));
    const auto sceneRect = [](const QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        model().setLanguage(language);
        settle();
        SCOPED_TRACE(language == AppLanguage::english ? "English" : "Chinese");
        QQuickItem* prompt = visibleItem(QStringLiteral("prompt"));
        QQuickItem* capsule = visibleItem(QStringLiteral("capsule"));
        ASSERT_NE(prompt, nullptr);
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(prompt->property("text").toString(),
                  model().t().string(QStringLiteral("helper.noSystemd")));
        EXPECT_FALSE(prompt->property("truncated").toBool());
        EXPECT_TRUE(sceneRect(capsule).contains(sceneRect(prompt)));
        EXPECT_TRUE(QRectF(QPointF(0, 0), window->size()).contains(sceneRect(capsule)));
        shotInBothThemes(QStringLiteral("tuneup-no-systemd-smallest"), language);
    }
    model().setLanguage(AppLanguage::english);
    model().setTheme(AppTheme::light);
}

// A copy in the build tree never switches the helper on, so the tasks stay locked: a tick does nothing,
// and the screen's own "turn on" says what is true on Linux, that the package must be installed. On a
// system not started with systemd the helper cannot run at all: the screen says so and offers nothing,
// as Settings does. Nothing of this reaches the activity log, which records clean-ups only.
TEST_F(AppsScreensTest, TuneUpWithoutTheHelperLocksTheTasksAndSaysHowToGetIt) {
    const auto logged = model().activityLog().entries().size();
    ASSERT_TRUE(refreshStatus());
    model().setSection(AppSection::tuneUp);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("task.dns")) != nullptr; }));
    click(within(QStringLiteral("task.dns"), QStringLiteral("check")));
    // Without the helper there is nothing to run the tasks with: the bar offers the helper instead.
    EXPECT_EQ(visibleItem(QStringLiteral("run")), nullptr);
    if (!model().helperStatus().canBeTurnedOn()) {
        EXPECT_EQ(visibleItem(QStringLiteral("turnOn")), nullptr);
        QQuickItem* prompt = visibleItem(QStringLiteral("prompt"));
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->property("text").toString(),
                  model().t().string(QStringLiteral("helper.noSystemd")));
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
            model().setLanguage(language);
            shotInBothThemes(QStringLiteral("tuneup-no-systemd"), language);
        }
        model().setLanguage(AppLanguage::english);
        model().setTheme(AppTheme::light);
        EXPECT_TRUE(model().taskStateMap().isEmpty());
        EXPECT_EQ(model().activityLog().entries().size(), logged);
        return;
    }
    ASSERT_NE(visibleItem(QStringLiteral("turnOn")), nullptr);
    shot(QStringLiteral("tuneup-locked"));

    click(visibleItem(QStringLiteral("turnOn")));
    ASSERT_TRUE(waitFor([&] { return model().hasError(); }));
    EXPECT_EQ(model().errorText(), model().t().string(QStringLiteral("error.moveToApplications")));
    EXPECT_TRUE(model().errorText().contains(QStringLiteral("package")));
    EXPECT_TRUE(model().taskStateMap().isEmpty());
    EXPECT_EQ(model().activityLog().entries().size(), logged);
    model().setErrorMessage(std::nullopt);
}

// A row asks for its tip when the pointer rests on it. Rebuilt under the pointer (a new language) or unloaded
// with its page (another section), it must cancel the pending tip as it goes: the tip would otherwise open,
// once its delay is over, with no window to open in, which the toolkit warns of and this program fails on.
TEST_F(AppsScreensTest, ARowLeavingUnderThePointerCancelsItsPendingTip) {
    const std::string plugin = write(dataHome() + "/nemo/actions/resize.nemo_action",
                                     "[Nemo Action]\nName=Resize\nExec=convert %F\n");
    const std::function<void(AppModel&)> leavings[] = {
        [](AppModel& app) { app.setLanguage(AppLanguage::simplifiedChinese); },
        [](AppModel& app) { app.setSection(AppSection::startup); },
    };
    for (const auto& leave : leavings) {
        model().setLanguage(AppLanguage::english);
        model().setSection(AppSection::extensions);
        ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("extensionRow.resize")) != nullptr; }));
        QQuickItem* row = visibleItem(QStringLiteral("extensionRow.resize"));
        QObject* hover = nullptr;
        for (QObject* child : row->children()) {
            if (child->inherits("QQuickHoverHandler")) hover = child;
        }
        ASSERT_NE(hover, nullptr);
        QTest::mouseMove(window, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        ASSERT_TRUE(waitFor([&] { return hover->property("hovered").toBool(); }));
        leave(model());
        // Away from whatever took the row's place, which would otherwise claim the one shared tip.
        QTest::mouseMove(window, QPoint(2, 2));
        // Timers fire in the order they fall due, so once this one has the tip's delay is over. Deferred
        // deletions are left pending meanwhile, as they were between two of this program's tests where the
        // fault showed: the departed row outlives the delay, so its destruction cannot close the tip for it.
        bool pastTheDelay = false;
        QTimer::singleShot(1000, [&] { pastTheDelay = true; });
        while (!pastTheDelay) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    model().setLanguage(AppLanguage::english);
    fs::remove(plugin);
}

// Tab stops on a startup item's row, which shows its ring and, as on hover, its label and program, in both
// languages.
TEST_F(AppsScreensTest, AStartupRowTakesTheFocusAndShowsItsLabelAndProgram) {
    const std::string entry = write(configHome() + "/autostart/clock.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Clock\nExec=/bin/sh\n");
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // A visible text of the window, tips included, that reads `text`.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> showing = [&](QQuickItem* root,
                                                                              const QString& text) -> QQuickItem* {
        if (!root->isVisible()) return nullptr;
        if (root->property("text").toString() == text) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = showing(child, text)) return found;
        }
        return nullptr;
    };
    const auto shows = [&](QQuickItem* root, const QString& text) { return showing(root, text) != nullptr; };
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        SCOPED_TRACE(language == AppLanguage::english ? "English" : "Chinese");
        model().setLanguage(language);
        model().setSection(AppSection::startup);
        ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("startupRow.clock")) != nullptr; }));
        settle();
        ASSERT_TRUE(tabUntil(window, [](QQuickItem* item) { return item->objectName() == "startupRow.clock"; }));
        QQuickItem* row = window->activeFocusItem();
        EXPECT_NE(find(row, QStringLiteral("focusRing"), true), nullptr);
        expectRingWhole(window, "a startup row");
        QVariant data = row->property("row");
        if (data.metaType() == QMetaType::fromType<QJSValue>()) data = data.value<QJSValue>().toVariant();
        const QString tip = data.toMap().value(QStringLiteral("tooltip")).toString();
        ASSERT_FALSE(tip.isEmpty());
        EXPECT_TRUE(waitFor([&] { return shows(window->contentItem(), tip); })) << tip.toStdString();
        shotInBothThemes(QStringLiteral("startup-row-focused"), language);
        // The tip was opened in the light appearance and follows the window into the dark one.
        QQuickItem* tipText = showing(window->contentItem(), tip);
        ASSERT_NE(tipText, nullptr);
        EXPECT_GT(tipText->property("color").value<QColor>().lightnessF(), 0.6) << "dark text on a dark tip";
        model().setTheme(AppTheme::light);
        // Elsewhere the tip goes.
        pressKey(window, Qt::Key_1, Qt::ControlModifier);
        EXPECT_TRUE(waitFor([&] { return !shows(window->contentItem(), tip); }));
    }
    model().setLanguage(AppLanguage::english);
    fs::remove(entry);
}

// This program's tests run without a session bus, so no tray host answers: the menu-bar switch is off,
// cannot be flipped and says why.
class MenuBarSwitchTest : public RunningApp {};

TEST_F(MenuBarSwitchTest, WithoutATrayHostTheSwitchIsDisabledWithTheReason) {
    model().setSection(AppSection::settings);
    settle();
    QQuickItem* row = item(QStringLiteral("menuBarRow"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->isEnabled(); }, 5000));
    EXPECT_FALSE(model().menuBarUnavailableReason().isEmpty());
    EXPECT_EQ(row->property("detail").toString(), model().menuBarUnavailableReason());
    EXPECT_FALSE(row->property("value").toBool());
}

} // namespace
} // namespace sorvane::testing
