// The space map in the running application, outside inert mode so that Move to Trash really moves the
// entry into the fixture home's Trash: measure the home folder, open a folder from its row, come back by
// the breadcrumb, move an entry to the Trash from the row menu. Screenshots in both appearances and both
// languages.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QQuickItem>

#include <gtest/gtest.h>

#include "app/diskclean/SpaceMapPresenter.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

class SpaceMapScreenTest : public RunningApp {
protected:
    SpaceMapScreenTest() : RunningApp(Live{}) {}

    static bool waitFor(const std::function<bool()>& condition) {
        for (int i = 0; i < 1000 && !condition(); ++i) QTest::qWait(10);
        return condition();
    }
    SpaceMapPresenter* page() const {
        QQuickItem* screen = visibleItem(QStringLiteral("screen.spaceMap"));
        auto* view = screen ? screen->property("item").value<QObject*>() : nullptr;
        return view ? qobject_cast<SpaceMapPresenter*>(view->property("presenter").value<QObject*>()) : nullptr;
    }
    // The visible list row whose entry has this name.
    QQuickItem* row(const QString& name) const {
        SpaceMapPresenter* presenter = page();
        const QVariantList rows = presenter->rows();
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].toMap().value(QStringLiteral("name")).toString() == name)
                return visibleItem(QStringLiteral("row") + QString::number(i));
        }
        return nullptr;
    }
    void writeFile(const std::string& path, std::size_t size) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << std::string(size, 'x');
    }
};

TEST_F(SpaceMapScreenTest, MeasureOpenGoBackAndMoveToTheTrash) {
    const std::string home = runningHome();
    writeFile(home + "/Projects/thesis/draft.tex", 600'000);
    writeFile(home + "/Projects/old-build/out.bin", 900'000);
    writeFile(home + "/Projects/notes.txt", 40'000);
    writeFile(home + "/Music/song.flac", 300'000);

    click(item(QStringLiteral("sidebarRow.space")));
    click(visibleItem(QStringLiteral("tab.spaceMap")));
    ASSERT_EQ(model().section(), AppSection::spaceMap);
    SpaceMapPresenter* presenter = page();
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(waitFor([&] { return presenter->hasEntries(); }));
    settle();
    EXPECT_EQ(model().space()->session().path, home);
    EXPECT_NE(visibleItem(QStringLiteral("treemap")), nullptr);
    EXPECT_NE(visibleItem(QStringLiteral("tile0")), nullptr);
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
        model().setLanguage(language);
        for (const AppTheme theme : {AppTheme::light, AppTheme::dark}) {
            model().setTheme(theme);
            settle();
            shot(QStringLiteral("spaceMap-") + (theme == AppTheme::light ? "light" : "dark") +
                 (language == AppLanguage::english ? "" : "-zh-Hans"));
        }
    }
    model().setLanguage(AppLanguage::english);
    model().setTheme(AppTheme::light);
    settle();

    // Into the projects folder by its row, back home by the breadcrumb's root, from the cache.
    click(row(QStringLiteral("Projects")));
    ASSERT_TRUE(waitFor([&] { return model().space()->session().path == home + "/Projects" && presenter->hasEntries(); }));
    settle();
    EXPECT_EQ(presenter->crumbs().size(), 2);
    shot(QStringLiteral("spaceMap-folder-light"));
    click(visibleItem(QStringLiteral("crumb0")));
    EXPECT_EQ(model().space()->session().path, home);
    click(row(QStringLiteral("Projects")));
    EXPECT_EQ(model().space()->session().path, home + "/Projects");
    settle();

    // Move to Trash from the row's menu, after the confirmation.
    QQuickItem* entry = row(QStringLiteral("old-build"));
    ASSERT_NE(entry, nullptr);
    click(find(entry, QStringLiteral("rowMenu"), true));
    click(visibleItem(QStringLiteral("menu.space.trash")));
    ASSERT_TRUE(presenter->confirming());
    QQuickItem* confirmTitle = visibleItem(QStringLiteral("confirmTitle"));
    ASSERT_NE(confirmTitle, nullptr);
    EXPECT_EQ(confirmTitle->property("text").toString(), QStringLiteral("Move “old-build” to the Trash?"));
    shot(QStringLiteral("spaceMap-confirm-light"));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !presenter->confirming(); }));
    click(find(entry, QStringLiteral("rowMenu"), true));
    click(visibleItem(QStringLiteral("menu.space.trash")));
    ASSERT_TRUE(presenter->confirming());
    const auto entriesBefore = model().activityLog().entries().size();
    click(visibleItem(QStringLiteral("confirmTrash")));
    ASSERT_TRUE(waitFor([&] {
        return model().space()->spaceRun().state.phase != ScanPhase::working && presenter->hasEntries();
    }));
    settle();
    const std::string trash = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash/files/";
    EXPECT_FALSE(fs::exists(home + "/Projects/old-build"));
    EXPECT_TRUE(fs::exists(trash + "old-build"));
    EXPECT_EQ(row(QStringLiteral("old-build")), nullptr);
    EXPECT_NE(row(QStringLiteral("thesis")), nullptr);
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), entriesBefore + 1);
    EXPECT_EQ(entries.back().kind, "space-map");

    // A Trash that cannot take the entry: a file stands where its folder should be. The page says why the
    // entry stayed, until dismissed.
    {
        struct SetAside {
            fs::path folder;
            fs::path aside;
            ~SetAside() {
                fs::remove(folder);
                fs::rename(aside, folder);
            }
        };
        const fs::path trashFolder = qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash";
        fs::rename(trashFolder, trashFolder.string() + ".aside");
        const SetAside restore{trashFolder, trashFolder.string() + ".aside"};
        std::ofstream(trashFolder) << "in the way";
        QQuickItem* thesis = row(QStringLiteral("thesis"));
        ASSERT_NE(thesis, nullptr);
        click(find(thesis, QStringLiteral("rowMenu"), true));
        click(visibleItem(QStringLiteral("menu.space.trash")));
        click(visibleItem(QStringLiteral("confirmTrash")));
        ASSERT_TRUE(waitFor([&] { return !presenter->trashFailure().isEmpty(); }));
        settle();
        EXPECT_TRUE(fs::exists(home + "/Projects/thesis/draft.tex"));
        QQuickItem* failure = visibleItem(QStringLiteral("trashFailureText"));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->property("text").toString(),
                  QStringLiteral("“thesis” is still here: ") + model().skipReasonText(QStringLiteral("trash-failed")));
        shot(QStringLiteral("spaceMap-trashFailed-light"));
        model().setLanguage(AppLanguage::simplifiedChinese);
        settle();
        EXPECT_TRUE(failure->property("text").toString().startsWith(QStringLiteral("“thesis”仍在原处")));
        shot(QStringLiteral("spaceMap-trashFailed-light-zh-Hans"));
        model().setLanguage(AppLanguage::english);
        click(visibleItem(QStringLiteral("trashFailureDismiss")));
        EXPECT_EQ(visibleItem(QStringLiteral("trashFailureText")), nullptr);
    }

    // A protected folder's menu offers no Move to Trash.
    click(visibleItem(QStringLiteral("crumb0")));
    settle();
    QQuickItem* music = row(QStringLiteral("Music"));
    ASSERT_NE(music, nullptr);
    click(find(music, QStringLiteral("rowMenu"), true));
    EXPECT_EQ(visibleItem(QStringLiteral("menu.space.trash")), nullptr);
    QQuickItem* reveal = visibleItem(QStringLiteral("menu.dup.reveal"));
    ASSERT_NE(reveal, nullptr);
    const QRectF menu = reveal->mapRectToScene(QRectF(0, 0, reveal->width(), reveal->height()));
    EXPECT_LE(menu.bottom(), window->height()) << "the menu stays inside the window";
    QTest::keyClick(window, Qt::Key_Escape);
}

// Show in folder on a desktop that has no file manager: nothing answers on the bus (this program has none),
// and the desktop's opener is missing or finds no program for folders, as xdg-open does with no handler
// installed, with and without GNOME's gio. The alert says what is missing.
TEST_F(SpaceMapScreenTest, ShowInFolderWithoutAFileManagerSaysWhatIsMissing) {
    const std::string home = runningHome();
    writeFile(home + "/Videos/talk.mkv", 500'000);
    const TempDir fixture;
    const std::string tools = fixture.dir("tools");
    const std::string none = fixture.dir("none");
    // The real opener with what it runs, and no program that could open a folder.
    for (const char* tool : {"xdg-open", "xdg-mime", "gio", "sed", "grep", "egrep", "cut", "tr", "head", "tail",
                             "cat", "readlink", "basename", "dirname", "awk", "mawk", "which", "env", "printf",
                             "test", "expr", "id", "uname", "file", "realpath"}) {
        for (const char* folder : {"/usr/bin/", "/bin/"}) {
            if (fs::exists(std::string(folder) + tool)) {
                fs::create_symlink(std::string(folder) + tool, tools + "/" + tool);
                break;
            }
        }
    }
    ASSERT_TRUE(fs::exists(tools + "/xdg-open")) << "xdg-utils is a dependency";
    const struct {
        const char* name;
        std::string path;
        const char* desktop;
    } cases[] = {
        {"no opener at all", none, ""},
        {"xdg-open with no handler for folders", tools, ""},
        {"gio with no default application for folders", tools, "GNOME"},
    };
    // The variables as they were, put back however the test ends.
    struct Kept {
        std::vector<std::pair<const char*, QByteArray>> values;
        ~Kept() {
            for (const auto& [name, value] : values) {
                if (value.isNull())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            }
        }
    } kept;
    for (const char* name : {"PATH", "XDG_CURRENT_DESKTOP", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
        kept.values.emplace_back(name, qgetenv(name));
    qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(none));
    qputenv("XDG_CONFIG_DIRS", QByteArray::fromStdString(none));

    click(item(QStringLiteral("sidebarRow.space")));
    click(visibleItem(QStringLiteral("tab.spaceMap")));
    SpaceMapPresenter* presenter = page();
    ASSERT_NE(presenter, nullptr);
    ASSERT_TRUE(waitFor([&] { return presenter->hasEntries(); }));
    settle();
    const QString missing = model().t().string(QStringLiteral("error.noFileManager"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("PATH", QByteArray::fromStdString(c.path));
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        QQuickItem* entry = row(QStringLiteral("Videos"));
        ASSERT_NE(entry, nullptr);
        click(find(entry, QStringLiteral("rowMenu"), true));
        click(visibleItem(QStringLiteral("menu.dup.reveal")));
        EXPECT_TRUE(waitFor([&] { return model().hasError(); }));
        EXPECT_EQ(model().errorText(), missing);
        model().setErrorMessage(std::nullopt);
        settle();
    }
}

} // namespace
} // namespace sorvane::testing
