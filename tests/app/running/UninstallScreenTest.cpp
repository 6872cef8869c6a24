// The uninstaller in the running application, outside inert mode so the removal really moves the fixture
// home's AppImage, its desktop entry and its exact leftovers to the Trash: open the section, tick, open the
// application, confirm. The file manager's hand-off, and screenshots of the list, an open application and
// the confirmation in both appearances and both languages.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include <QQuickItem>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/apps/UninstallPresenter.hpp"
#include "tests/app/running/RunningApp.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

std::string dataHome() { return runningHome() + "/xdg/XDG_DATA_HOME"; }
// The machine's side: a Debian package state and the package's entry and program below a root of its own.
std::string systemRoot() { return runningHome() + "/system"; }

std::string write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::trunc) << content;
    return path;
}

// An AppImage in the home folder launched by the user's own desktop entry; last opened `daysAgo` days ago.
std::string appImage(const std::string& name, const std::string& id, std::size_t size, int daysAgo) {
    const std::string program =
        write(runningHome() + "/Applications/" + name + ".AppImage", std::string("\x7f" "ELF", 4) + std::string(size, 'x'));
    fs::permissions(program, fs::perms::owner_all);
    const auto used = std::chrono::system_clock::now() - std::chrono::hours(24) * daysAgo;
    const timespec times[2] = {{std::chrono::system_clock::to_time_t(used), 0}, {0, UTIME_OMIT}};
    ::utimensat(AT_FDCWD, program.c_str(), times, 0);
    write(dataHome() + "/applications/" + id + ".desktop",
          "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + program + "\" %U\n");
    return program;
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

std::string calculator() { return systemRoot() + "/usr/share/applications/org.gnome.Calculator.desktop"; }

// The fixture home's applications and their files, laid anew before each test's application starts: a test
// before it may have removed some of them or changed what lies beside them.
struct UninstallHome {
    UninstallHome() {
        for (const char* changed :
             {"/.cache/quillpad-app", "/.cache/quillpad-old", "/.config/Quillpad", "/.config/quillpad-app",
              "/projects", "/.config/mytool", "/.cache/mytool"})
            fs::remove_all(runningHome() + changed);
        appImage("Quillpad", "quillpad-app", 40'000, 3);
        appImage("Lantern Viewer", "lantern-viewer", 90'000, 500);
        appImage("Pebble", "pebble", 12'000, 20);
        write(runningHome() + "/.config/quillpad-app/settings.ini", std::string(300, 's'));
        write(runningHome() + "/.cache/quillpad-app/blob", std::string(5000, 'b'));
        write(runningHome() + "/.config/Quillpad/notes", "mine");
        // Its own start at log-in, named otherwise: it goes with it.
        write(runningHome() + "/.config/autostart/quillpad-tray.desktop",
              "[Desktop Entry]\nType=Application\nName=Quillpad tray\nExec=\"" + runningHome() +
                  "/Applications/Quillpad.AppImage\" --tray\n");

        // A program the user built inside a source tree, among the user's other work and the desktop's own
        // settings: its folder, named for it, holds a version-control folder and goes nowhere.
        const std::string built = write(runningHome() + "/projects/mytool/build/mytool", "#!/bin/sh\nexit 0\n");
        fs::permissions(built, fs::perms::owner_all);
        write(runningHome() + "/projects/mytool/.git/HEAD", "ref: refs/heads/main\n");
        write(runningHome() + "/projects/mytool/main.c", "int main(void) { return 0; }\n");
        write(runningHome() + "/projects/thesis.tex", "\\documentclass{article}\n");
        write(dataHome() + "/applications/mytool.desktop",
              "[Desktop Entry]\nType=Application\nName=mytool\nExec=" + built + "\n");
        write(runningHome() + "/.config/mytool/config.toml", "x = 1\n");
        write(runningHome() + "/.cache/mytool/index", std::string(2000, 'i'));
        write(runningHome() + "/.config/dconf/user", "desktop settings");
        write(runningHome() + "/.config/mimeapps.list", "[Default Applications]\n");

        // A calculator apt installed for the desktop.
        write(systemRoot() + "/var/lib/dpkg/status",
              "Package: gnome-calculator\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 8911\n");
        write(systemRoot() + "/var/lib/apt/extended_states", "Package: gnome-calculator\nAuto-Installed: 1\n");
        write(systemRoot() + "/var/lib/dpkg/info/gnome-calculator.list",
              "/.\n/usr/bin/gnome-calculator\n/usr/share/applications/org.gnome.Calculator.desktop\n");
        const std::string program = write(systemRoot() + "/usr/bin/gnome-calculator", "#!/bin/sh\n");
        fs::permissions(program, fs::perms::owner_all);
        write(calculator(), "[Desktop Entry]\nType=Application\nName=Calculator\nExec=" + program + "\n");
    }
};

class UninstallScreenTest : public UninstallHome, public RunningApp {
protected:
    // Only the fixture's own desktop entries, not the machine's.
    UninstallScreenTest()
        : RunningApp(LiveWith{[](AppModel::Services& services) {
              services.applications =
                  AppInventory(runningHome(), std::vector<std::string>{},
                               DesktopApplications{runningHome(), dataHome(), {systemRoot() + "/usr/share"}, {}, {}});
              services.applications->packageRoot = systemRoot();
          }}) {}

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

    // Between the listing and the removal a folder of the user's takes the cache's place: it stays.
    fs::rename(cache, runningHome() + "/.cache/quillpad-old");
    write(cache + "/mine.txt", "the user's");
    click(visibleItem(QStringLiteral("confirmAction")));
    ASSERT_TRUE(waitFor([&] { return !fs::exists(quillpad) && !model().uninstall()->removing(); }));
    ASSERT_TRUE(waitFor([&] { return model().uninstall()->apps().size() == 4; }));
    const auto trashed = trashedSince(trashBefore);
    for (const std::string& gone : {quillpad, launcher, autostart, runningHome() + "/.config/quillpad-app"}) {
        EXPECT_TRUE(trashed.contains(gone)) << gone;
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    EXPECT_FALSE(trashed.contains(cache));
    EXPECT_TRUE(fs::exists(cache + "/mine.txt"));
    EXPECT_FALSE(trashed.contains(possible));
    EXPECT_TRUE(fs::exists(possible + "/notes"));
    // The log matches the list: what went and what stayed add up to it, the changed one named as such.
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().kind, "uninstall");
    EXPECT_EQ(entries.back().detail, "Quillpad");
    EXPECT_EQ(entries.back().removedItems, 4);
    EXPECT_EQ(entries.back().skippedItems, 1);
    EXPECT_EQ(entries.back().changedItems, 1);
    EXPECT_EQ(entries.back().removedItems + entries.back().skippedItems, listed.size());
    QQuickItem* kept = visibleItem(QStringLiteral("keptNote"));
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->property("text").toString().contains(QStringLiteral("~/.cache/quillpad-app")));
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
    EXPECT_EQ(entries.back().removedItems, 4);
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

// Inert mode: nothing is shown or opened.
class UninstallInertTest : public UninstallHome, public RunningApp {};

TEST_F(UninstallInertTest, TheFileManagerHandOffDoesNothingInInertMode) {
    app->uninstallFromFileManager({runningHome() + "/Applications/Pebble.AppImage"});
    settle();
    EXPECT_EQ(model().section(), AppSection::checkup);
    EXPECT_TRUE(model().uninstall()->flowRun().state.checked.empty());
}

} // namespace
} // namespace sorvane::testing
