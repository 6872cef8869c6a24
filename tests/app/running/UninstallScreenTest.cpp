// The uninstaller in the running application, outside inert mode so the removal really moves the fixture
// home's AppImage, its desktop entry and its exact leftovers to the Trash: open the section, tick, open the
// application, confirm. The file manager's hand-off, and screenshots of the list, an open application and
// the confirmation in both appearances and both languages.

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <QQuickItem>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/apps/UninstallPresenter.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/SameInode.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

std::string write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << content;
    return path;
}

// The Trash's info files by name, each with the original place it records.
std::map<std::string, std::string> trashInfo() {
    std::map<std::string, std::string> info;
    const fs::path folder = dataHome() + "/Trash/info";
    if (!fs::exists(folder)) return info;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream file(entry.path());
        for (std::string line; std::getline(file, line);) {
            if (line.starts_with("Path="))
                info[entry.path().filename().string()] =
                    QUrl::fromPercentEncoding(QByteArray::fromStdString(line.substr(5))).toStdString();
        }
    }
    return info;
}

// The original places of what went to the Trash since `before` was read: the shared home's Trash also
// holds what earlier tests' clean-ups put there, the same places among them.
std::set<std::string> trashedSince(const std::map<std::string, std::string>& before) {
    std::set<std::string> paths;
    for (const auto& [name, path] : trashInfo()) {
        if (!before.contains(name)) paths.insert(path);
    }
    return paths;
}

// On the shared home's applications, laid anew before each test: a test before it may have removed some of
// them or changed what lies beside them.
class UninstallScreenTest : public RunningApp {
protected:
    UninstallScreenTest() : RunningApp(Live{}) {}

    static bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) QTest::qWait(10);
        return condition();
    }
    UninstallPresenter* page() const {
        QQuickItem* screen = visibleItem(QStringLiteral("screen.uninstall"));
        auto* view = screen ? screen->property("item").value<QObject*>() : nullptr;
        return view ? qobject_cast<UninstallPresenter*>(view->property("presenter").value<QObject*>()) : nullptr;
    }
    // The texts of the visible items named `name`, in the order the window holds them.
    QStringList visibleTexts(const QString& name) const {
        QStringList texts;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            if (!item->isVisible()) return;
            if (item->objectName() == name) texts.append(item->property("text").toString());
            for (QQuickItem* child : item->childItems()) collect(child);
        };
        collect(window->contentItem());
        return texts;
    }
    QQuickItem* within(const QString& parent, const QString& child) const {
        QQuickItem* holder = visibleItem(parent);
        return holder ? find(holder, child, true) : nullptr;
    }
    // Every appearance and language, named "uninstall-<state>-<appearance>[-zh-Hans]".
    void shootAll(const QString& state) {
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
            model().setLanguage(language);
            for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
                model().setTheme(theme);
                settle();
                shot(QStringLiteral("uninstall-") + state + u'-' + (theme == AppTheme::light ? "light" : "dark") +
                     (language == AppLanguage::english ? "" : "-zh-Hans"));
            }
        }
        model().setLanguage(AppLanguage::english);
        model().setTheme(AppTheme::light);
        settle();
    }

    const std::string quillpad = runningHome() + "/Applications/Quillpad.AppImage";
    const std::string viewer = runningHome() + "/Applications/Lantern Viewer.AppImage";
};

TEST_F(UninstallScreenTest, TickOpenAndUninstallAnAppImageWithItsExactLeftovers) {
    const auto logged = model().activityLog().entries().size();
    const auto trashBefore = trashInfo();
    model().setSection(AppSection::uninstall);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QString::fromStdString("app:" + quillpad)) != nullptr; }));
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->ids().size(), 5);
    shootAll(QStringLiteral("list"));

    click(within(QString::fromStdString("app:" + quillpad), QStringLiteral("checkbox")));
    ASSERT_TRUE(model().uninstall()->flowRun().state.checked.contains(quillpad));
    click(within(QString::fromStdString("app:" + quillpad), QStringLiteral("name")));
    ASSERT_EQ(model().uninstall()->flowRun().state.expanded, quillpad);
    const std::string possible = runningHome() + "/.config/Quillpad";
    ASSERT_TRUE(waitFor([&] { return visibleItem(QString::fromStdString("line:" + possible)) != nullptr; }));
    QQuickItem* possibleTick = within(QString::fromStdString("line:" + possible), QStringLiteral("leftoverCheckbox"));
    ASSERT_NE(possibleTick, nullptr);
    EXPECT_FALSE(possibleTick->property("checked").toBool());
    EXPECT_NE(visibleItem(QStringLiteral("dockHeadline")), nullptr);
    shootAll(QStringLiteral("open"));

    click(visibleItem(QStringLiteral("uninstallButton")));
    ASSERT_NE(visibleItem(QStringLiteral("confirmAction")), nullptr);
    EXPECT_EQ(visibleItem(QStringLiteral("confirmTitle"))->property("text").toString(),
              QStringLiteral("Uninstall “Quillpad”?"));
    shootAll(QStringLiteral("confirm"));

    // Escape cancels, and nothing is removed.
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("confirmAction")) == nullptr; }));
    EXPECT_TRUE(fs::exists(quillpad));
    click(visibleItem(QStringLiteral("uninstallButton")));
    ASSERT_NE(visibleItem(QStringLiteral("confirmAction")), nullptr);

    // Every path that will go is one click away: the application, its launcher, its start at log-in and
    // its exact leftovers.
    const std::string launcher = dataHome() + "/applications/quillpad-app.desktop";
    const std::string autostart = runningHome() + "/.config/autostart/quillpad-tray.desktop";
    const std::string cache = runningHome() + "/.cache/quillpad-app";
    EXPECT_TRUE(visibleTexts(QStringLiteral("confirmPath")).isEmpty());
    click(visibleItem(QStringLiteral("confirmShowList")));
    settle();
    auto listed = visibleTexts(QStringLiteral("confirmPath"));
    listed.sort();
    QStringList expected{QStringLiteral("~/Applications/Quillpad.AppImage"), QStringLiteral("~/.cache/quillpad-app"),
                         QStringLiteral("~/.config/autostart/quillpad-tray.desktop"),
                         QStringLiteral("~/.config/quillpad-app"),
                         QString::fromStdString("~/" + fs::relative(launcher, runningHome()).string())};
    expected.sort();
    EXPECT_EQ(listed, expected);
    shootAll(QStringLiteral("confirm-list"));

    // Between the listing and the removal a folder of the user's takes the cache's place, and the settings
    // folder is deleted and made again (with its old inode number, as ext4 gives it) for a file of the
    // user's: both stay.
    fs::rename(cache, runningHome() + "/.cache/quillpad-old");
    write(cache + "/mine.txt", "the user's");
    const std::string settings = runningHome() + "/.config/quillpad-app";
    remakeInPlace(settings, [&] { write(settings + "/mine.txt", "the user's"); });
    click(visibleItem(QStringLiteral("confirmAction")));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(quillpad) && !model().uninstall()->removing(); }));
    ASSERT_TRUE(waitFor([&] { return model().uninstall()->apps().size() == 4; }));
    const auto trashed = trashedSince(trashBefore);
    for (const std::string& gone : {quillpad, launcher, autostart}) {
        EXPECT_TRUE(trashed.contains(gone)) << gone;
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    for (const std::string& kept : {cache, settings}) {
        EXPECT_FALSE(trashed.contains(kept)) << kept;
        EXPECT_TRUE(fs::exists(kept + "/mine.txt")) << kept;
    }
    EXPECT_FALSE(trashed.contains(possible));
    EXPECT_TRUE(fs::exists(possible + "/notes"));
    // The log matches the list: what went and what stayed add up to it, the changed one named as such.
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().kind, "uninstall");
    EXPECT_EQ(entries.back().detail, "Quillpad");
    // The program and its launcher are the one application item.
    EXPECT_EQ(entries.back().removedItems, 2);
    EXPECT_EQ(entries.back().skippedItems, 2);
    EXPECT_EQ(entries.back().changedItems, 2);
    EXPECT_EQ(entries.back().removedItems + entries.back().skippedItems + 1, listed.size());
    QQuickItem* kept = visibleItem(QStringLiteral("keptNote"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->property("text").toString().contains(QStringLiteral("~/.cache/quillpad-app")));
    EXPECT_TRUE(kept->property("text").toString().contains(QStringLiteral("~/.config/quillpad-app")));
    QQuickItem* done = visibleItem(QStringLiteral("resultNote"));
    ASSERT_NE(done, nullptr);
    const QString said = done->property("text").toString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Uninstalled Quillpad · ")) && said.endsWith(QStringLiteral("moved to the Trash")))
        << said.toStdString();
    shootAll(QStringLiteral("done"));
    EXPECT_FALSE(model().hasError());
    EXPECT_EQ(visibleItem(QStringLiteral("dockHeadline")), nullptr);
}

TEST_F(UninstallScreenTest, AProgramBuiltAmongTheUsersWorkGoesAloneWithItsEntryAndTrueLeftovers) {
    const std::string mytool = runningHome() + "/projects/mytool/build/mytool";
    const auto before = trashInfo();
    const auto logged = model().activityLog().entries().size();
    model().setSection(AppSection::uninstall);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QString::fromStdString("app:" + mytool)) != nullptr; }));
    click(within(QString::fromStdString("app:" + mytool), QStringLiteral("checkbox")));
    click(within(QString::fromStdString("app:" + mytool), QStringLiteral("name")));
    ASSERT_TRUE(waitFor([&] { return page()->goEnabled(); }));
    // The row and the confirmation say what goes: the program and its launcher, by name.
    EXPECT_NE(visibleItem(QString::fromStdString("line:" + mytool)), nullptr);
    EXPECT_TRUE(page()->confirmDetail().contains(QStringLiteral("~/projects/mytool/build/mytool")));

    click(visibleItem(QStringLiteral("uninstallButton")));
    ASSERT_NE(visibleItem(QStringLiteral("confirmAction")), nullptr);
    click(visibleItem(QStringLiteral("confirmAction")));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(mytool) && !model().uninstall()->removing(); }));

    EXPECT_EQ(trashedSince(before), (std::set<std::string>{mytool, dataHome() + "/applications/mytool.desktop",
                                            runningHome() + "/.config/mytool", runningHome() + "/.cache/mytool"}));
    for (const std::string kept : {"/projects/mytool/.git/HEAD", "/projects/mytool/main.c", "/projects/thesis.tex",
                                   "/.config/dconf/user", "/.config/mimeapps.list"}) {
        EXPECT_TRUE(fs::exists(runningHome() + kept)) << kept;
    }
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().kind, "uninstall");
    EXPECT_EQ(entries.back().detail, "mytool");
    EXPECT_EQ(entries.back().removedItems, 3);
}

TEST_F(UninstallScreenTest, TheFileManagerOpensTheUninstallerWithTheAppTickedAndOpen) {
    app->uninstallFromFileManager({dataHome() + "/applications/lantern-viewer.desktop"});
    EXPECT_EQ(model().section(), AppSection::uninstall);
    ASSERT_TRUE(waitFor([&] { return model().uninstall()->flowRun().state.expanded == viewer; }));
    EXPECT_TRUE(model().uninstall()->flowRun().state.checked.contains(viewer));
    EXPECT_TRUE(fs::exists(viewer));
}

TEST_F(UninstallScreenTest, AHeldPackageSaysWhyItsTickIsRefusedAndStaysClosed) {
    model().setSection(AppSection::uninstall);
    const QString row = QString::fromStdString("app:" + calculator());
    ASSERT_TRUE(waitFor([&] { return visibleItem(row) != nullptr; }));
    EXPECT_EQ(model().uninstall()->app(calculator())->size, ByteCount{8911 * 1024});
    // The closed row says it already, for whoever never points at the box.
    QQuickItem* reason = within(row, QStringLiteral("hold"));
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason->property("text").toString(),
              QStringLiteral("Installed as a dependency of other software."));

    click(within(row, QStringLiteral("checkbox")));
    settle();
    EXPECT_TRUE(model().uninstall()->flowRun().state.checked.empty());
    EXPECT_FALSE(model().uninstall()->flowRun().state.expanded);
    auto* tip = visibleItem(row)->findChild<QObject*>(QStringLiteral("holdTip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->property("visible").toBool());
    EXPECT_EQ(tip->property("text").toString(), QStringLiteral("Installed as a dependency of other software."));
    shootAll(QStringLiteral("held"));

    click(within(row, QStringLiteral("name")));
    ASSERT_EQ(model().uninstall()->flowRun().state.expanded, calculator());
    EXPECT_NE(within(row, QStringLiteral("hold")), nullptr);
    EXPECT_TRUE(fs::exists(calculator()));
}

// The page scrolled to the open application's last lines: ticking and unticking a leftover leaves the line
// where it was, under the pointer, so the next click lands on what the user sees.
TEST_F(UninstallScreenTest, TickingALeftoverKeepsItsLineWhereItIs) {
    window->resize(1200, 680);
    model().setSection(AppSection::uninstall);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QString::fromStdString("app:" + quillpad)) != nullptr; }));
    click(within(QString::fromStdString("app:" + quillpad), QStringLiteral("name")));
    const QString lineName = QString::fromStdString("line:" + runningHome() + "/.config/Quillpad");
    QQuickItem* line = nullptr;
    ASSERT_TRUE(waitFor([&] { return (line = visibleItem(lineName)) != nullptr; }));
    QQuickItem* page = line->parentItem();
    while (page && !page->inherits("QQuickFlickable")) page = page->parentItem();
    ASSERT_NE(page, nullptr);
    settle();
    const qreal bottom = page->property("contentHeight").toReal() - page->height();
    ASSERT_GT(bottom, 0) << "the open application must not fit, or nothing could move";
    page->setProperty("contentY", bottom);
    settle();

    const std::string leftover = runningHome() + "/.config/Quillpad";
    for (const bool tick : {true, false}) {
        SCOPED_TRACE(tick ? "tick" : "untick");
        const qreal y = line->mapToScene(QPointF(0, 0)).y();
        const qreal scrolled = page->property("contentY").toReal();
        click(within(lineName, QStringLiteral("leftoverCheckbox")));
        settle();
        EXPECT_EQ(model().uninstall()->deselectedLeftovers().contains(leftover), !tick);
        EXPECT_EQ(visibleItem(lineName), line);
        EXPECT_EQ(line->mapToScene(QPointF(0, 0)).y(), y);
        EXPECT_EQ(page->property("contentY").toReal(), scrolled);
    }
}

// Removing an application that starts at log-in takes its entry off the startup items at once, with no
// Scan Again; the rows show the entries' names in the interface's language.
TEST_F(UninstallScreenTest, StartupItemsFollowAnUninstallThatTookAnAutostartEntry) {
    const std::string tray = configHome() + "/autostart/quillpad-tray.desktop";
    model().setLanguage(AppLanguage::simplifiedChinese);
    model().setSection(AppSection::startup);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QStringLiteral("startupRow.quillpad-tray")) != nullptr; }));
    EXPECT_EQ(within(QStringLiteral("startupRow.quillpad-tray"), QStringLiteral("title"))->property("text").toString(),
              QStringLiteral("羽毛笔记托盘"));
    const auto listed = model().startup()->startupItems().size();

    model().setSection(AppSection::uninstall);
    ASSERT_TRUE(waitFor([&] { return visibleItem(QString::fromStdString("app:" + quillpad)) != nullptr; }));
    EXPECT_EQ(within(QString::fromStdString("app:" + quillpad), QStringLiteral("name"))->property("text").toString(),
              QStringLiteral("羽毛笔记"));
    model().setLanguage(AppLanguage::english);
    settle();
    click(within(QString::fromStdString("app:" + quillpad), QStringLiteral("checkbox")));
    ASSERT_TRUE(waitFor([&] { return page()->goEnabled(); }));
    click(visibleItem(QStringLiteral("uninstallButton")));
    ASSERT_NE(visibleItem(QStringLiteral("confirmAction")), nullptr);
    click(visibleItem(QStringLiteral("confirmAction")));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(quillpad) && !model().uninstall()->removing(); }));
    EXPECT_FALSE(fs::exists(tray));
    // The log keeps the name the application goes by everywhere.
    EXPECT_EQ(model().activityLog().entries().back().detail, "Quillpad");

    ASSERT_TRUE(waitFor([&] { return model().startup()->startupItems().size() == listed - 1; }));
    model().setSection(AppSection::startup);
    settle();
    EXPECT_EQ(visibleItem(QStringLiteral("startupRow.quillpad-tray")), nullptr);
}

// Inert mode: nothing is shown or opened.
class UninstallInertTest : public RunningApp {};

TEST_F(UninstallInertTest, TheFileManagerHandOffDoesNothingInInertMode) {
    app->uninstallFromFileManager({runningHome() + "/Applications/Pebble.AppImage"});
    settle();
    EXPECT_EQ(model().section(), AppSection::checkup);
    EXPECT_TRUE(model().uninstall()->flowRun().state.checked.empty());
}

} // namespace
} // namespace sorvane::testing
