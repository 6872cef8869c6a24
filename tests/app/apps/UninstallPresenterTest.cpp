/*
 * Checks what the uninstall page shows and allows: rows, search and filters, the dock, the
 * confirmation and the notes after a removal. Texts and visible rows are first tested through
 * static functions fed with hand-made values, while the fixture tests drive a presenter bound to a
 * scanned model over a temporary home. A second fixture adds a temporary Debian root, whose dpkg
 * files are read by both the inventory and the recording package remover. Leftover searches,
 * removals and folder watching finish on their own time, so the tests wait for loaded() or
 * waitUntil() before they read a row or a note.
 */
#include "app/apps/UninstallPresenter.hpp"

#include <algorithm>
#include <chrono>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include "app/model/TextFormatting.hpp"
#include "tests/app/apps/UninstallFixture.hpp"

namespace sorvane {
namespace {

using namespace testing;
using Filter = UninstallPresenter::Filter;

// The path is made from the name, as in /apps/tooling, so that a set of unused paths can be
// written by hand.
InstalledApp named(const std::string& name, std::int64_t size) {
    return {"/apps/" + name, name, "org.example." + name, ByteCount{size}, std::nullopt};
}

// Keeps the order, so comparing two of these lists checks the sorting as well as the selection.
std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> list;
    for (const auto& app : apps) list.push_back(app.name);
    return list;
}

// Whether a line of wrapped text may break anywhere inside `command` where it stands in `text`.
bool breaksInside(const QString& text, const QString& command) {
    // A command that is not in the text counts as broken, so a missing one fails the check instead
    // of passing it.
    const auto at = text.indexOf(command);
    if (at < 0) return true;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    // Starts one past the first character and stops before the end: a break just before or just
    // after the command is fine. For a command of 5 characters at 10, positions 11 to 14 are
    // tried.
    for (auto i = at + 1; i < at + command.size(); ++i) {
        lines.setPosition(i);
        if (lines.isAtBoundary()) return true;
    }
    return false;
}

TEST(UninstallVisibleAppsTest, SearchFoldsCaseKeepsBlanksAndCombinesWithTheFilter) {
    const std::vector<InstalledApp> apps{named("Tool Box", 10), named("tooling", 30), named("Editor", 30),
                                         named("Viewer", 50)};
    // Use is looked up by path, not by name.
    const std::set<std::string> unused{"/apps/tooling", "/apps/Viewer"};
    const struct {
        QString search;
        Filter filter;
        std::vector<std::string> shown;
    } cases[] = {
        {"", Filter::all, {"Tool Box", "tooling", "Editor", "Viewer"}},
        {" ", Filter::all, {"Tool Box"}},
        {"TOOL", Filter::all, {"Tool Box", "tooling"}},
        {"TOOL", Filter::unused, {"tooling"}},
        {"", Filter::unused, {"tooling", "Viewer"}},
        // Equal sizes keep the list's order.
        {"", Filter::largest, {"Viewer", "tooling", "Editor", "Tool Box"}},
        {"zzz", Filter::largest, {}},
    };
    // A single blank is a search of its own and is not trimmed away, so it finds only "Tool Box".
    // With "TOOL" and the unused filter, the search leaves Tool Box and tooling, and the set then
    // leaves tooling.
    for (const auto& c : cases) {
        EXPECT_EQ(names(UninstallPresenter::visibleApps(apps, c.search, c.filter, unused)), c.shown)
            << c.search.toStdString() << " " << static_cast<int>(c.filter);
    }
}

// Binds a presenter to a model whose scan is already over, so the rows can be read from the first
// line of a test.
class UninstallPresenterTest : public UninstallFixture {
protected:
    // The order of these members matters: the reference below is taken from this model, so the
    // model has to be built first.
    std::unique_ptr<AppModel> model = scannedModel();
    UninstallModel& uninstall = *model->uninstall();
    // Declared last and so destroyed first, while the model it was given still exists.
    UninstallPresenter presenter;

    UninstallPresenterTest() { presenter.setModel(model.get()); }

    // Reads the rows afresh at each call, through the same role and map that hold all of a row's
    // values, so it can be polled inside waitUntil().
    QVariantMap row(const std::string& path) {
        QAbstractItemModel* rows = presenter.rows();
        for (int i = 0; i < rows->rowCount(); ++i) {
            const auto values = rows->data(rows->index(i, 0), Qt::UserRole).toMap();
            if (values.value("path").toString().toStdString() == path) return values;
        }
        // A missing row gives an empty map, whose flags all read as false. A test that expects
        // false should also make sure that the row is there.
        return {};
    }
    // Looks the text up in the model's current language, so expected and shown texts change
    // together.
    QString t(const char* key) const { return model->t().string(QString::fromLatin1(key)); }
    // What a leftover of the application adds, as the inventory measured it.
    std::int64_t leftoverSize(const std::string& app, const std::string& path) const {
        // at() throws when the application has no entry yet, so wait for loaded() before asking
        // for a size.
        for (const auto& leftover : uninstall.leftoversByApp().at(app)) {
            if (leftover.path == path) return leftover.size.bytes;
        }
        // An unknown path counts as 0 and does not fail here; the sum it goes into simply comes
        // out smaller.
        return 0;
    }
    // Needs an application that is still listed: app() gives a null pointer once it has gone.
    std::int64_t appSize(const std::string& path) const { return uninstall.app(path)->size.bytes; }
};

// Follows one tick from the dock to the confirmation, then adds a second one to see the wording
// change from a name to a count.
TEST_F(UninstallPresenterTest, OneOrManyTickedAppsNameTheDockAndTheConfirmation) {
    EXPECT_FALSE(presenter.showDock());
    presenter.toggle(QString::fromStdString(tool));
    // Go waits for the leftover search: until it lands, nobody can confirm a plan without them.
    EXPECT_TRUE(presenter.showDock());
    EXPECT_FALSE(presenter.goEnabled());
    ASSERT_TRUE(loaded(uninstall, tool));
    ASSERT_TRUE(presenter.showDock());
    // The AppImage and its two exact leftovers; the possible match starts unticked.
    const std::int64_t planned =
        appSize(tool) + leftoverSize(tool, home / ".config/tool-app") + leftoverSize(tool, home / ".cache/tool-app");
    // The size of ~/.config/Tool is left out on both sides, as a possible match is not part of the
    // plan until the user ticks it.
    EXPECT_EQ(uninstall.plan().totalSize.bytes, planned);
    EXPECT_EQ(presenter.dockHeadline().toStdString(), "Tool · " + formatFileBytes(model->t(), planned).toStdString());
    EXPECT_EQ(presenter.confirmTitle().toStdString(), "Uninstall “Tool”?");
    // The confirmation names what goes of the application itself: the AppImage and its launcher.
    EXPECT_EQ(presenter.confirmDetail(), t("uninstall.confirmDetail") +
                                             QStringLiteral("\n~/Applications/Tool.AppImage"
                                                            "\n~/.local/share/applications/tool-app.desktop"));
    // And every path that goes, one click away: the ticked leftovers too.
    EXPECT_EQ(presenter.confirmPaths(),
              (QStringList{"~/Applications/Tool.AppImage", "~/.local/share/applications/tool-app.desktop",
                           "~/.cache/tool-app", "~/.config/tool-app"}));
    // Four items: the AppImage, its launcher and the two exact leftovers. The launcher counts here
    // although it has no size of its own in the sum above.
    EXPECT_EQ(presenter.confirmListText(), QStringLiteral("Show all 4 items that go"));
    EXPECT_TRUE(presenter.goEnabled());

    presenter.toggle(QString::fromStdString(editor));
    // Editor's leftover search is not awaited, so only the part of the headline before the size is
    // compared.
    EXPECT_TRUE(presenter.dockHeadline().startsWith(QStringLiteral("2 apps · "))) << presenter.dockHeadline().toStdString();
    EXPECT_EQ(presenter.confirmTitle().toStdString(), "Uninstall 2 apps?");
}

// The wording depends on the modes found in the plan. One plan is changed step by step, so that
// each check differs from the one before by a single item.
TEST_F(UninstallPresenterTest, AFlatpakRemovalSaysItDoesNotGoToTheTrash) {
    UninstallPlanner::Plan plan;
    // Flatpak data in the home goes to the trash, yet one item in flatpak mode is enough to choose
    // the Flatpak wording for the whole plan.
    plan.items = {{"/var/lib/flatpak/app/org.example.Viewer", "/var/lib/flatpak/app", ByteCount{1},
                   CleanupItem::Mode::flatpak},
                  {home / ".var/app/org.example.Viewer", home.str(), ByteCount{1}, CleanupItem::Mode::trash}};
    EXPECT_EQ(UninstallPresenter::confirmDetailFor(model->t(), plan), t("uninstall.confirmDetailFlatpak"));
    const CleanupItem package{"/usr/share/applications/vlc.desktop", "/usr/share/applications", ByteCount{1},
                              CleanupItem::Mode::package};
    // Flatpak, trash and package items together call for the mixed wording.
    plan.items.push_back(package);
    EXPECT_EQ(UninstallPresenter::confirmDetailFor(model->t(), plan), t("uninstall.confirmDetailMixed"));
    // Drops the Flatpak item, which was put in first; trash and package are left.
    plan.items.erase(plan.items.begin());
    EXPECT_EQ(UninstallPresenter::confirmDetailFor(model->t(), plan), t("uninstall.confirmDetailPackage"));
    // Drops the package, so only the trash item remains and the plain wording comes back.
    plan.items.pop_back();
    EXPECT_EQ(UninstallPresenter::confirmDetailFor(model->t(), plan), t("uninstall.confirmDetail"));
}

// A reason to hold the package is worded first, and only a package without one depends on whether
// the package manager can be used. So nano, held for its priority, gets the same answer without a
// package manager as coreutils does with one.
TEST_F(UninstallPresenterTest, AHeldAppSaysWhyItCannotBeTicked) {
    using Hold = AppPackage::Hold;
    // The entry is the same in each case; only the package record decides the text.
    const auto packaged = [](AppPackage package) {
        return InstalledApp{"/usr/share/applications/x.desktop",
                            "X",
                            "x",
                            ByteCount{},
                            std::nullopt,
                            InstalledApp::Kind::package,
                            "/usr/share/applications/x.desktop",
                            std::move(package)};
    };
    // A system application without a package record: there is no package to name in a command, so
    // the text only says that it can't be removed here.
    const InstalledApp snap{"/var/lib/snapd/desktop/applications/x.desktop",
                            "X",
                            "x",
                            ByteCount{},
                            std::nullopt,
                            InstalledApp::Kind::system};
    // An empty text means that the application may be ticked. The four packages that need gimp
    // show the limit: three are named, then an ellipsis.
    const struct {
        InstalledApp app;
        bool packageManager;
        const char* text;
        // Has a default, so only the cases about an administrator need to spell it out.
        bool administrator = false;
    } cases[] = {
        {packaged({"vlc"}), true, ""},
        {packaged({"vlc"}), false, "Remove it in a terminal: sudo apt remove vlc"},
        // Root types the command without sudo.
        {packaged({"vlc"}), false, "Remove it in a terminal: apt remove vlc", true},
        {packaged({"tidyup-plugins", Hold::unfinished}), true,
         "dpkg has not finished this package: it can be removed once dpkg's unfinished work is done (sudo dpkg "
         "--configure -a)."},
        {packaged({"vlc"}), true, "", true},
        {packaged({"coreutils", Hold::essential}), true, "Debian needs this package on every system."},
        {packaged({"nano", Hold::priority}), false, "Debian needs this package on every system."},
        {packaged({"evince", Hold::automatic}), true, "Installed as a dependency of other software."},
        {packaged({"gnome-calculator", Hold::desktop, {"gnome-core"}}), true,
         "Part of the desktop (gnome-core)."},
        {packaged({"gimp", Hold::neededBy, {"a", "b", "c", "d"}}), true, "Needed by a, b, c, \u2026."},
        {snap, true, "Installed for the whole system; it can't be removed here."},
        {named("Tool", 1), true, ""},
    };
    // A command in it never breaks across lines: it reads as one when the row wraps.
    const auto plain = [](QString text) { return text.replace(QChar(0x00A0), u' ').remove(QChar(0x2060)); };
    for (const auto& c : cases) {
        // The text keeps its special spaces and joiners here; they are turned back into plain ones
        // only for comparing the words.
        const QString text = UninstallPresenter::holdTextFor(model->t(), c.app, c.packageManager, c.administrator);
        EXPECT_EQ(plain(text).toStdString(), c.text);
        for (const char* command : {"sudo apt remove vlc", "sudo dpkg --configure -a"}) {
            // The command is looked for in the plain text, but the breaks are tested in the text
            // as shown, where unbroken() has changed its characters.
            if (plain(text).contains(QLatin1String(command))) {
                EXPECT_FALSE(breaksInside(text, UninstallPresenter::unbroken(QLatin1String(command)))) << c.text;
            }
        }
    }
    // Comes after the English cases, because from here on model->t() answers in Chinese.
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(UninstallPresenter::holdTextFor(
                  model->t(), packaged({"gimp", Hold::neededBy, {"gimp-help-en"}}), true, false)
                  .toStdString(),
              "gimp-help-en 需要它。");
    EXPECT_EQ(plain(UninstallPresenter::holdTextFor(model->t(), packaged({"vlc"}), false, false)).toStdString(),
              "请在终端中移除：sudo apt remove vlc");
}

// Opening a row is not ticking it. The row's size still follows the ticks of the leftovers, so it
// shows what an uninstall would take.
TEST_F(UninstallPresenterTest, TheOpenAppShowsItsLeftoversAndTheirTicksFollowTheRowSize) {
    presenter.expand(QString::fromStdString(tool));
    ASSERT_TRUE(loaded(uninstall, tool));
    const auto lines = presenter.openLines();
    // Two lines for the application itself, then two exact leftovers and one possible match.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].toMap().value("application").toBool());
    EXPECT_EQ(lines[0].toMap().value("pathText").toString(), QStringLiteral("~/Applications/Tool.AppImage"));
    EXPECT_TRUE(lines[1].toMap().value("application").toBool());
    EXPECT_EQ(lines[1].toMap().value("pathText").toString(),
              QStringLiteral("~/.local/share/applications/tool-app.desktop"));
    QVariantMap possible;
    // Finds the possible match by its flag, so the test does not depend on where the leftovers are
    // sorted.
    for (const auto& line : lines) {
        if (line.toMap().value("possible").toBool()) possible = line.toMap();
    }
    EXPECT_EQ(possible.value("path").toString().toStdString(), home / ".config/Tool");
    EXPECT_FALSE(possible.value("ticked").toBool());
    EXPECT_EQ(presenter.footnote(), t("uninstall.possibleNote"));
    const auto config = leftoverSize(tool, home / ".config/tool-app");
    const auto cache = leftoverSize(tool, home / ".cache/tool-app");
    const auto named = leftoverSize(tool, home / ".config/Tool");
    // The possible match is not ticked yet, so its size is missing from the sum.
    EXPECT_EQ(row(tool).value("sizeText").toString(), formatFileBytes(model->t(), appSize(tool) + config + cache));

    // Ticking the possible match adds its size to the row.
    presenter.setLeftoverTicked(QString::fromStdString(home / ".config/Tool"), true);
    EXPECT_EQ(row(tool).value("sizeText").toString(), formatFileBytes(model->t(), appSize(tool) + config + cache + named));
    // Unticking an exact leftover takes its size off again, which leaves the application,
    // .config/tool-app and .config/Tool.
    presenter.setLeftoverTicked(QString::fromStdString(home / ".cache/tool-app"), false);
    EXPECT_EQ(row(tool).value("sizeText").toString(), formatFileBytes(model->t(), appSize(tool) + config + named));
    // The tick is kept in the model, where the plan finds it, and not just in the presenter.
    EXPECT_TRUE(uninstall.deselectedLeftovers().contains(home / ".cache/tool-app"));

    presenter.expand(QString::fromStdString(editor));
    ASSERT_TRUE(loaded(uninstall, editor));
    EXPECT_EQ(presenter.footnote(), t("uninstall.noLeftovers"));
    // With no leftovers to list, only the application's own lines remain.
    EXPECT_EQ(presenter.openLines().size(), 2);
}

// Covers both orders: started before the tick, which is then refused, and started after it, when
// the tick must stay removable.
TEST_F(UninstallPresenterTest, ARunningAppIsNotTickedButOneStartedAfterItsTickCanBeUnticked) {
    running->ids = {"editor"};
    presenter.setSearch(QStringLiteral("E")); // the running programs are read when the rows are drawn
    presenter.toggle(QString::fromStdString(editor));
    EXPECT_TRUE(uninstall.flowRun().state.checked.empty());
    EXPECT_TRUE(row(editor).value("running").toBool());
    EXPECT_FALSE(row(editor).value("tickEnabled").toBool());

    running->ids.clear();
    // No redraw comes between the program's end and this call, so the toggle has to go by what
    // runs now and not by the row as last drawn.
    presenter.toggle(QString::fromStdString(editor));
    running->ids = {"editor"};
    // Case is folded, so "e" matches the same rows as "E", but the text has changed and the rows
    // are drawn again with Editor running.
    presenter.setSearch(QStringLiteral("e"));
    EXPECT_TRUE(row(editor).value("tickEnabled").toBool());
    // Only a started app is ticked: nothing to remove, the count of none and the running line.
    EXPECT_FALSE(presenter.goEnabled());
    // The headline counts what would go, not what is ticked: the one ticked application is
    // running, so it says 0.
    EXPECT_EQ(presenter.dockHeadline().toStdString(), "0 apps · " + formatFileBytes(model->t(), 0).toStdString());
    EXPECT_TRUE(presenter.dockWarning());
    EXPECT_EQ(presenter.dockDetail().toStdString(), "1 app is running and will be skipped");
    // Once the last tick is gone the dock goes too, even though that application still runs.
    presenter.toggle(QString::fromStdString(editor));
    EXPECT_FALSE(presenter.showDock());
}

// A Debian system's packaged applications beside the home's own: the one the user installed, and one apt
// installed for another package.
class PackagedAppsTest : public UninstallFixture {
protected:
    // Writes the smallest set of files that makes two packages look installed. The files must be
    // there before start(), which scans them.
    PackagedAppsTest() {
        // dpkg gives Installed-Size in units of 1024 bytes, so 208 for vlc becomes the 208 * 1024
        // that the tests expect.
        root.write("var/lib/dpkg/status",
                   "Package: vlc\nStatus: install ok installed\nPriority: optional\nInstalled-Size: 208\n\n"
                   "Package: gnome-calculator\nStatus: install ok installed\nPriority: "
                   "optional\nInstalled-Size: 8911\n");
        // This mark is what makes the calculator a dependency, and so held, while vlc has none and
        // counts as chosen by the user.
        root.write("var/lib/apt/extended_states",
                   "Package: gnome-calculator\nArchitecture: amd64\nAuto-Installed: 1\n");
        vlc = entry("vlc", "vlc", "VLC media player");
        calculator = entry("gnome-calculator", "org.gnome.Calculator", "Calculator");
        // Two folders carry the program's name and are to be found as its leftovers. The dconf
        // file belongs to neither application and has to outlive the removal.
        home.file(".config/vlc/vlcrc", 300);
        home.file(".local/share/vlc/ml.xspf", 200);
        home.file(".config/dconf/user", 400);
    }

    // Writes the program, the package's file list and the desktop entry, and returns the entry's
    // path, which is also the application's path in the list. The package and the id may differ,
    // as with gnome-calculator and org.gnome.Calculator; the file list ties them together.
    std::string entry(const std::string& package, const std::string& id, const std::string& name) {
        const std::string program = root.write("usr/bin/" + id, "#!/bin/sh\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        // The list holds paths as dpkg writes them, starting at /usr, while the files lie under
        // the temporary root. That is why start() has to hand that root to the inventory.
        root.write("var/lib/dpkg/info/" + package + ".list",
                   "/.\n/usr/bin/" + id + "\n/usr/share/applications/" + id + ".desktop\n");
        return root.write("usr/share/applications/" + id + ".desktop",
                          "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program + "\n");
    }

    // Builds the model from the files and flags as they are now, so a test sets up dpkg's status
    // and the remover's behaviour before calling it.
    void start(bool packageManager) {
        packages->isAvailable = packageManager;
        auto s = withApps();
        // Replaces the fixture's inventory with one that also looks in the temporary /usr/share,
        // next to the home's own entries.
        s.applications = AppInventory(
            home.str(), std::vector<std::string>{},
            DesktopApplications{home.str(), home / ".local/share", {root / "usr/share"}, {}, {}});
        // The inventory and the remover get the same root, so a removal done by one is seen by the
        // other at the next look.
        s.applications->packageRoot = root.path();
        packages->root = root.path();
        s.packageRemover = packages;
        model = std::make_unique<AppModel>(s);
        ASSERT_TRUE(await(model->uninstall()->scan()));
        // Bound only after the scan has finished, so the rows exist when a test reads them.
        presenter.setModel(model.get());
    }
    QVariantMap row(const std::string& path) {
        for (int i = 0; i < presenter.rows()->rowCount(); ++i) {
            const auto values = presenter.rows()->data(presenter.rows()->index(i, 0), Qt::UserRole).toMap();
            if (values.value("path").toString().toStdString() == path) return values;
        }
        return {};
    }

    QString t(const char* key) const { return model->t().string(QString::fromLatin1(key)); }

    // Removes what is ticked and waits until the removal is over and logged.
    bool removeTicked() {
        // Counted before the removal starts, so that an entry from an earlier one cannot end the
        // wait too soon.
        const auto logged = model->activityLog().entries().size();
        presenter.remove();
        // Both conditions are needed, as the log entry and the end of the removal need not come
        // together. The list and the notes may follow later still, which is why some tests go on
        // waiting after this.
        return waitUntil(
            [&] { return model->activityLog().entries().size() > logged && !model->uninstall()->removing(); });
    }

    TempDir root;
    // Paths of the desktop entries, as entry() returned them; the rows and the ticks are keyed by
    // them.
    std::string vlc;
    std::string calculator;
    // Shared with the model: the test keeps its own handle, to change the flags and to read which
    // packages were asked for.
    std::shared_ptr<RecordingPackages> packages = std::make_shared<RecordingPackages>();
    std::unique_ptr<AppModel> model;
    UninstallPresenter presenter;
};

// One uninstall takes two ways: the package goes through the package manager, its data in the home
// to the trash.
TEST_F(PackagedAppsTest, AUserInstalledPackageGoesThroughThePackageManagerAndItsDataToTheTrash) {
    start(true);
    UninstallModel& uninstall = *model->uninstall();
    EXPECT_EQ(uninstall.app(vlc)->size, ByteCount{208 * 1024});
    EXPECT_TRUE(row(vlc).value("tickEnabled").toBool());
    EXPECT_FALSE(row(calculator).value("tickEnabled").toBool());
    EXPECT_EQ(row(calculator).value("holdText").toString().toStdString(),
              "Installed as a dependency of other software.");
    // Toggling a held application must do nothing, even when the call does not come through the
    // disabled tick.
    presenter.toggle(QString::fromStdString(calculator));
    EXPECT_TRUE(uninstall.flowRun().state.checked.empty());

    presenter.toggle(QString::fromStdString(vlc));
    ASSERT_TRUE(loaded(uninstall, vlc));
    // The whole package goes, not the entry it was found by; the confirmation and the open row say so.
    EXPECT_EQ(presenter.confirmDetail(),
              t("uninstall.confirmDetailPackage") + QString::fromUtf8("\nDebian package \u201cvlc\u201d"));
    presenter.expand(QString::fromStdString(vlc));
    // value(0) gives an empty value for an empty list, so a missing line shows up as a failed
    // comparison and not as a crash.
    EXPECT_EQ(presenter.openLines().value(0).toMap().value("pathText").toString().toStdString(),
              "Debian package \u201cvlc\u201d");
    ASSERT_TRUE(removeTicked());
    // The whole list is compared, so a second package or a repeated request would fail as well.
    EXPECT_EQ(packages->removed(), std::vector<std::string>{"vlc"});
    for (const std::string gone : {".config/vlc", ".local/share/vlc"})
        EXPECT_FALSE(std::filesystem::exists(home / gone)) << gone;
    EXPECT_TRUE(std::filesystem::exists(home / ".config/dconf/user"));
    // Both data folders are called vlc, and only one of them can have that name in the trash, so
    // the check looks for that one alone.
    EXPECT_TRUE(std::filesystem::exists(dataHome / "Trash/files/vlc"));
    // Three items: the package and the two data folders.
    EXPECT_EQ(model->activityLog().entries().back().removedItems, 3);
    // The page says what went, as for any uninstall.
    ASSERT_TRUE(waitUntil([&] { return uninstall.app(vlc) == nullptr; }));
    // Two amounts are named. The 208 KiB of the package are freed at once, while the data is
    // counted as trashed, with the size taken from the log.
    EXPECT_EQ(presenter.resultNote(), QString::fromUtf8("Uninstalled VLC media player · ") +
                                          model->t().format(QStringLiteral("uninstall.doneFreed"),
                                                            {formatFileBytes(model->t(), 208 * 1024)}) +
                                          QString::fromUtf8(" · ") +
                                          model->t().format(QStringLiteral("uninstall.doneTrashed"),
                                                            {formatFileBytes(model->t(), model->activityLog().entries().back().trashedBytes)}));
    EXPECT_TRUE(presenter.packageNote().isEmpty());
}

// The unfinished package is not the one being removed. Its state alone has to stop vlc from going,
// and this is told as a note, not as an error.
TEST_F(PackagedAppsTest, NoPackageRemovalStartsWhileDpkgHasWorkLeftAndThePageSaysHowToFinishIt) {
    // Kept so that the same text can be written back once the work counts as finished.
    const std::string installed = readFile(root / "var/lib/dpkg/status");
    root.write("var/lib/dpkg/status",
               installed + "\nPackage: tidyup-plugins\nStatus: install ok half-configured\nPriority: optional\n");
    start(true);
    UninstallModel& uninstall = *model->uninstall();
    presenter.toggle(QString::fromStdString(vlc));
    ASSERT_TRUE(loaded(uninstall, vlc));
    // A refused removal is logged too, which is what ends this wait; its entry counts 0 removed
    // applications.
    ASSERT_TRUE(removeTicked());
    EXPECT_TRUE(packages->removed().empty());
    EXPECT_FALSE(model->hasError());
    // The unfinished work is read on its own time and may come after the log entry, so the note is
    // compared only once it is known.
    ASSERT_TRUE(waitUntil([&] { return uninstall.packageWork() && uninstall.packageWork()->packages.size() == 1; }));
    const QString command = UninstallPresenter::unbroken(QStringLiteral("sudo dpkg --configure -a"));
    EXPECT_EQ(presenter.packageNote(),
              QStringLiteral("No package was uninstalled: the package manager has unfinished work (tidyup-plugins "
                             "(half-configured)). Finish it in a terminal with \u201c%1\u201d, then uninstall again.")
                  .arg(command));
    EXPECT_FALSE(breaksInside(presenter.packageNote(), command));
    EXPECT_TRUE(presenter.resultNote().isEmpty());
    // The data must not go ahead of its package: while the program stays installed, so do its
    // settings.
    EXPECT_TRUE(std::filesystem::exists(home / ".config/vlc/vlcrc"));
    EXPECT_NE(uninstall.app(vlc), nullptr);
    EXPECT_EQ(model->activityLog().entries().back().removedApps, 0);

    // Once the administrator has finished it, the same removal goes through. The refused removal's
    // clearing of the ticks lands on its own time: tick again only once it has.
    root.write("var/lib/dpkg/status", installed);
    // Asks the state at each call, so the one check can wait for the tick to go and, further down,
    // for it to come back.
    const auto ticked = [&] { return uninstall.flowRun().state.checked.contains(vlc); };
    ASSERT_TRUE(waitUntil([&] { return !uninstall.removing() && !ticked(); }));
    presenter.toggle(QString::fromStdString(vlc));
    ASSERT_TRUE(waitUntil(ticked));
    ASSERT_TRUE(loaded(uninstall, vlc));
    ASSERT_TRUE(removeTicked());
    // One entry after two attempts: the refused one never reached the package manager.
    EXPECT_EQ(packages->removed(), std::vector<std::string>{"vlc"});
    EXPECT_TRUE(presenter.packageNote().isEmpty());
    EXPECT_TRUE(presenter.resultNote().startsWith(QStringLiteral("Uninstalled VLC media player")));
    EXPECT_EQ(model->activityLog().entries().back().removedApps, 1);
}

// dpkg's status is followed while the page is shown: a package it has not finished is listed with its own
// size, held with what to do, and loses its tick; once dpkg has finished it, it can go again. A held
// package's open line never reads as ticked.
TEST_F(PackagedAppsTest, APackageDpkgHasNotFinishedIsHeldUntilItHasAndLosesItsTick) {
    const std::string installed = readFile(root / "var/lib/dpkg/status");
    std::string unfinished = installed;
    // 20 is the length of "install ok installed". The first match belongs to vlc, whose record
    // comes first, so the calculator's record stays as it is.
    unfinished.replace(unfinished.find("install ok installed"), 20, "install ok half-configured");
    start(true);
    UninstallModel& uninstall = *model->uninstall();
    presenter.appear();
    presenter.toggle(QString::fromStdString(vlc));
    ASSERT_TRUE(uninstall.flowRun().state.checked.contains(vlc));

    const QString size = formatFileBytes(model->t(), 208 * 1024);
    const QString held = QStringLiteral("once dpkg's unfinished work is done");
    // The shown text has no-break spaces inside the command, which are made plain here so that
    // words can be searched.
    const auto holdText = [&] { return row(vlc).value("holdText").toString().replace(QChar(0x00A0), u' '); };
    // The order matters: first vlc becomes unfinished and loses its tick, then dpkg finishes it.
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "half-configured");
        root.write("var/lib/dpkg/status", finished ? installed : unfinished);
        // The tick being enabled or disabled is the sign that the new status has been read; only
        // then are the other values worth comparing.
        ASSERT_TRUE(waitUntil([&] { return row(vlc).value("tickEnabled").toBool() == finished; }));
        EXPECT_EQ(row(vlc).value("sizeText").toString(), size);
        EXPECT_EQ(holdText().contains(held), !finished) << holdText().toStdString();
        // Holds in both rounds: the tick goes when the package is held and does not come back by
        // itself when the hold ends.
        EXPECT_FALSE(uninstall.flowRun().state.checked.contains(vlc));
        presenter.expand(QString::fromStdString(vlc));
        ASSERT_TRUE(loaded(uninstall, vlc));
        // In the finished round the line reads as ticked although the application is not: it says
        // that this part would go if the application were uninstalled.
        EXPECT_EQ(presenter.openLines().value(0).toMap().value("ticked").toBool(), finished);
        presenter.close();
    }
    // Held for another reason, as a dependency, and its line has to read the same way.
    presenter.expand(QString::fromStdString(calculator));
    EXPECT_FALSE(presenter.openLines().value(0).toMap().value("ticked").toBool());
}

// What counts is dpkg's status after the removal, not the remover's answer. A reported failure
// with the package gone is a success, and a reported success with the package still there is an
// error.
TEST_F(PackagedAppsTest, WhatDpkgRecordsAfterTheRemovalIsWhatThePageAndTheLogSay) {
    struct Case {
        const char* what;
        bool failsAfter;
        bool dpkgKeeps;
        bool removed;
    };
    const std::string installed = readFile(root / "var/lib/dpkg/status");
    for (const Case& c : {Case{"removed, then the transaction failed on another package", true, false, true},
                          Case{"answered removed, still installed", false, true, false}}) {
        SCOPED_TRACE(c.what);
        packages->failsAfter = c.failsAfter;
        packages->dpkgKeeps = c.dpkgKeeps;
        // The first round really removes the package and its data, so the status, the entry and
        // the settings file are all written anew for the next one.
        root.write("var/lib/dpkg/status", installed);
        vlc = entry("vlc", "vlc", "VLC media player");
        home.file(".config/vlc/vlcrc", 300);
        start(true);
        UninstallModel& uninstall = *model->uninstall();
        presenter.toggle(QString::fromStdString(vlc));
        ASSERT_TRUE(loaded(uninstall, vlc));
        ASSERT_TRUE(removeTicked());
        const auto& logged = model->activityLog().entries().back();
        EXPECT_EQ(logged.removedApps, c.removed ? 1 : 0);
        // The data follows the package: it goes only when dpkg no longer has the package
        // installed.
        EXPECT_EQ(std::filesystem::exists(home / ".config/vlc/vlcrc"), !c.removed);
        EXPECT_EQ(model->hasError(), !c.removed);
        EXPECT_EQ(presenter.resultNote().startsWith(QStringLiteral("Uninstalled VLC media player")), c.removed);
    }
}

// The remover is asked and says no. Nothing may be half done, so the leftovers ticked along with
// the package stay as well.
TEST_F(PackagedAppsTest, WhenTheAdministratorRefusesThePackageItsDataStays) {
    packages->refused = true;
    start(true);
    UninstallModel& uninstall = *model->uninstall();
    presenter.toggle(QString::fromStdString(vlc));
    ASSERT_TRUE(loaded(uninstall, vlc));
    ASSERT_TRUE(removeTicked());
    // removed() lists what was asked for, so vlc is in it although the request was refused.
    EXPECT_EQ(packages->removed(), std::vector<std::string>{"vlc"});
    for (const std::string kept : {".config/vlc/vlcrc", ".local/share/vlc/ml.xspf"})
        EXPECT_TRUE(std::filesystem::exists(home / kept)) << kept;
    EXPECT_FALSE(std::filesystem::exists(dataHome / "Trash/files/vlc"));
    EXPECT_EQ(model->activityLog().entries().back().removedItems, 0);
    // The package and its two data folders, the same three items that a successful removal counts
    // as removed.
    EXPECT_EQ(model->activityLog().entries().back().skippedItems, 3);
    EXPECT_NE(uninstall.app(vlc), nullptr);
}

// With no package manager to call, neither the tick nor opening by path may select vlc. The row
// shows the command to type.
TEST_F(PackagedAppsTest, WithoutThePackageManagerTheRowGivesTheCommandInsteadOfATick) {
    start(false);
    const QString path = QString::fromStdString(vlc);
    EXPECT_FALSE(row(vlc).value("tickEnabled").toBool());
    // As the user running the tests would type it: root without sudo.
    EXPECT_EQ(row(vlc).value("holdText").toString(),
              QStringLiteral("Remove it in a terminal: ") +
                  UninstallPresenter::unbroken(QString::fromStdString((::geteuid() == 0 ? "" : "sudo ") +
                                                                      std::string("apt remove vlc"))));
    presenter.toggle(path);
    // open() ticks what may go and opens the first one. Here nothing may go, so the row opens
    // without a tick.
    ASSERT_TRUE(await(model->uninstall()->open({vlc})));
    EXPECT_TRUE(model->uninstall()->flowRun().state.checked.empty());
    EXPECT_EQ(model->uninstall()->flowRun().state.expanded, vlc);
}

TEST_F(UninstallPresenterTest, TheListFollowsSearchFilterAndUse) {
    // With no search and the filter on all, the order is that of the model's list.
    EXPECT_EQ(presenter.ids(), (QStringList{QString::fromStdString(editor), QString::fromStdString(tool)}));
    EXPECT_EQ(row(tool).value("useText").toString().isEmpty(), false);
    presenter.setSearch(QStringLiteral("nothing"));
    EXPECT_TRUE(presenter.noMatch());
    presenter.setSearch({});
    // No unused app: the filter offers all and largest only, until unused is the chosen one.
    QStringList offered;
    for (const auto& option : presenter.filterOptions()) offered.append(option.toMap().value("value").toString());
    EXPECT_EQ(offered, (QStringList{"all", "largest"}));
    // Chosen although no application is unused: the page then shows an empty list, and the filter
    // has to stay on offer so that the choice can be seen and changed.
    presenter.setFilter(QStringLiteral("unused"));
    EXPECT_EQ(presenter.filterOptions().size(), 3);
    EXPECT_FALSE(presenter.showSummary());
    EXPECT_TRUE(presenter.noMatch());
    presenter.setFilter(QStringLiteral("largest"));
    // The expected row is worked out from the measured sizes. If they were equal it would be
    // Editor, which agrees with equal sizes keeping the list's order.
    EXPECT_EQ(presenter.ids().first().toStdString(), appSize(tool) > appSize(editor) ? tool : editor);
}

// The maker's uninstaller is an entry whose program lies in the application's own folder; one that only
// carries another application's name in its file name is never offered.
// An offered folder says what in it is the user's, and where another file system is mounted.
TEST_F(UninstallPresenterTest, AnOfferedFolderSaysWhatInItIsTheUsersAndWhatIsMounted) {
    // Made by hand with paths below a home of /home/ada, which is handed to the note as well, so
    // the expected texts can be written out in full.
    Leftover scribus{"/home/ada/Apps/Scribus", {}, {}, Leftover::Match::possible, Leftover::Kind::programFolder};
    scribus.userFiles = {"my-layouts/flyer.sla"};
    scribus.userFileCount = 1;
    scribus.mountPoints = {"data"};
    Leftover mounted{"/home/ada/Apps/Tool4", {}, {}, Leftover::Match::possible, Leftover::Kind::programFolder};
    // A single dot stands for the folder itself, which gets a sentence of its own instead of "at"
    // and a name.
    mounted.mountPoints = {"."};
    Leftover library{"/home/ada/Dropbox/Zotero", ".local/share", {}, Leftover::Match::possible};
    library.userFiles = {"storage/ABCD1234/paper.pdf", "zotero.sqlite"};
    // The count is kept apart from the names: 3 files with only 2 named makes the note end in an
    // ellipsis.
    library.userFileCount = 3;
    const std::vector<std::pair<Leftover, std::string>> cases{
        {scribus, "1 file is yours, added or changed after the install: my-layouts/flyer.sla. Another file system "
                  "is mounted in it, at data."},
        {mounted, "It is a mounted file system of its own."},
        {library, "It lies among your own folders and holds 3 files: storage/ABCD1234/paper.pdf, zotero.sqlite, …."},
        {Leftover{"/home/ada/.config/zotero", ".config", {}, Leftover::Match::exact}, ""},
    };
    // The last case has neither user files nor mounts, so its note must be empty.
    for (const auto& [leftover, note] : cases) {
        EXPECT_EQ(UninstallPresenter::folderNoteFor(model->t(), leftover, "/home/ada").toStdString(), note)
            << leftover.path;
    }
}

// A leftover is named by where it really lies: a data home the user moved is shown as that folder, and
// only a folder the user sees in the home is called one of theirs.
TEST_F(UninstallPresenterTest, ALeftoverInAMovedDataHomeIsNamedByItsTruePlace) {
    // Gives each leftover the same single file, so that only the path and the location it was
    // searched under can change the texts.
    const auto found = [](std::string path, std::string location) {
        Leftover leftover{std::move(path), std::move(location), {}, Leftover::Match::possible};
        leftover.userFiles = {"notes.db"};
        leftover.userFileCount = 1;
        return leftover;
    };
    // The title is the plain location when the leftover really lies there in the home, otherwise
    // its parent folder, shortened with ~ inside the home. A hidden folder anywhere on the way, as
    // in ~/Dropbox/.hidden, means that it is not called one of the user's own folders, and neither
    // is a path outside the home.
    const struct {
        Leftover leftover;
        const char* title;
        const char* note;
    } cases[] = {
        {found("/home/ada/.config/tidyup", ".config"), ".config", "It holds 1 file: notes.db."},
        {found("/home/ada/.local/share/tidyup", ".local/share"), ".local/share", "It holds 1 file: notes.db."},
        {found("/home/ada/Sync/tidyup/notetaker", ".config"), "~/Sync/tidyup",
         "It lies among your own folders and holds 1 file: notes.db."},
        {found("/home/ada/.sync/config/notetaker", ".config"), "~/.sync/config", "It holds 1 file: notes.db."},
        {found("/srv/ada/config/notetaker", ".config"), "/srv/ada/config", "It holds 1 file: notes.db."},
        {found("/home/ada/Dropbox/.hidden/notetaker", ".local/share"), "~/Dropbox/.hidden",
         "It holds 1 file: notes.db."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.leftover.path);
        EXPECT_EQ(UninstallPresenter::leftoverTitleFor(c.leftover, "/home/ada").toStdString(), c.title);
        EXPECT_EQ(UninstallPresenter::folderNoteFor(model->t(), c.leftover, "/home/ada").toStdString(), c.note);
    }
}

// What a removal kept is said on the page and on the application's row, by reason: a folder with a file
// system mounted in it, or something changed since it was listed.
TEST_F(UninstallPresenterTest, WhatARemovalKeptIsSaidOnThePageAndOnItsRow) {
    // The application is a program inside its own folder, so a skip can name either the program or
    // the folder around it.
    const InstalledApp game{"/home/ada/Games/GameA/gamea", "Game A", "gamea", {}, std::nullopt,
                            InstalledApp::Kind::homeProgram};
    // The note speaks for the whole removal, the row only for this application. A skip with the
    // reason "kept" is not counted, so the first case says 1 item, not 2. Skipped leftovers alone
    // fill the note but leave the row empty. GameAB starts with the same letters as GameA but is
    // another folder, so it must not mark the row.
    const struct {
        std::vector<CleanupResult::Skip> skipped;
        const char* note;
        const char* row;
    } cases[] = {
        {{{"/home/ada/Games/GameA", "mount"}, {"/home/ada/.config/gamea", "kept"}},
         "1 item stayed: a file system is mounted in it (~/Games/GameA).",
         "It stayed: a file system is mounted in its folder. Unmount it, then uninstall again."},
        {{{"/home/ada/Games/GameA/gamea", "changed"}},
         "1 item stayed: it changed after it was listed (~/Games/GameA/gamea).",
         "It stayed: it changed after it was listed."},
        {{{"/home/ada/.cache/gamea", "mount"}, {"/home/ada/.config/gamea", "mount"}},
         "2 items stayed: a file system is mounted in them (~/.cache/gamea, ~/.config/gamea).", ""},
        {{{"/home/ada/Games/GameAB", "mount"}}, "1 item stayed: a file system is mounted in it (~/Games/GameAB).", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(UninstallPresenter::keptNoteFor(model->t(), c.skipped, "/home/ada").toStdString(), c.note);
        EXPECT_EQ(UninstallPresenter::keptTextFor(model->t(), game, c.skipped).toStdString(), c.row);
    }
}

// The page follows the applications folders while it is shown, and lists again when it comes back.
TEST_F(UninstallPresenterTest, ThePageFollowsTheApplicationsFoldersWhileItIsShown) {
    // The program is written before the entry that names it, so a listing started by the new entry
    // finds the file in place. The returned path is the one its row is looked up by.
    const auto install = [&](const std::string& name) {
        const std::string program = executable("Applications/" + name + ".AppImage", 4000);
        home.write(".local/share/applications/" + name + ".desktop",
                   "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + program + "\n");
        return program;
    };
    presenter.appear();
    // Waits for the listing that appear() starts, so that Notes can only be found by following the
    // folders afterwards.
    ASSERT_TRUE(waitUntil([&] { return uninstall.appsRun().state.phase == ScanPhase::done; }));
    const std::string notes = install("Notes");
    ASSERT_TRUE(waitUntil([&] { return !row(notes).isEmpty(); }));

    // Removed outside: the row goes.
    std::filesystem::remove(home / ".local/share/applications/tool-app.desktop");
    // The entry and the program both go; either one left behind might still be something to list.
    std::filesystem::remove(tool);
    ASSERT_TRUE(waitUntil([&] { return row(tool).isEmpty(); }));

    // Installed while the page is away: seen when it is back.
    presenter.disappear();
    const std::string sketch = install("Sketch");
    // That nothing happens cannot be waited for as a condition, so events are handled for 1.5
    // seconds, which gives an unwanted update the time to show itself.
    for (QDeadlineTimer settled(std::chrono::milliseconds(1500)); !settled.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(row(sketch).isEmpty());
    presenter.appear();
    EXPECT_TRUE(waitUntil([&] { return !row(sketch).isEmpty(); }));
}

// An application removed by other means after it was ticked is said to be gone: nothing failed, nothing
// changed, and nothing of it was removed here.
TEST_F(UninstallPresenterTest, AnAppRemovedOutsideAfterItWasTickedIsWordedAsGone) {
    presenter.toggle(QString::fromStdString(tool));
    ASSERT_TRUE(loaded(uninstall, tool));
    // Done behind the model's back: the tick and the leftovers found earlier are still in place
    // when the removal starts.
    std::filesystem::remove(home / ".local/share/applications/tool-app.desktop");
    std::filesystem::remove(tool);
    const auto logged = model->activityLog().entries().size();
    presenter.remove();
    ASSERT_TRUE(waitUntil([&] { return model->activityLog().entries().size() > logged && !uninstall.removing(); }));
    // The list is brought up to date after the log entry, so the notes are read only once Tool has
    // left it.
    ASSERT_TRUE(waitUntil([&] { return uninstall.app(tool) == nullptr; }));
    EXPECT_EQ(presenter.goneNote().toStdString(), "Tool was already uninstalled.");
    EXPECT_EQ(presenter.keptNote().toStdString(), "");
    EXPECT_EQ(presenter.resultNote().toStdString(), "");
    EXPECT_FALSE(model->hasError());
    // The attempt is logged all the same, with no application counted as removed.
    EXPECT_EQ(model->activityLog().entries().back().removedApps, 0);
    // Its leftovers stay where they were: nothing of it was removed here.
    EXPECT_TRUE(std::filesystem::exists(home / ".config/tool-app/settings.ini"));
}

// A program that runs says that quitting it lets it go, and stops saying so once it has quit; one never
// started since its install says so instead of a date.
TEST_F(UninstallPresenterTest, ARunningProgramsRowSaysToQuitItAndFollowsItsQuitting) {
    EXPECT_EQ(row(tool).value("useText").toString().toStdString(), "Not opened yet");
    running->ids = {"editor"};
    // Looks for running programs every 50 milliseconds, so the test need not wait for the usual
    // interval.
    uninstall.setRunningEvery(std::chrono::milliseconds(50));
    presenter.appear();
    ASSERT_TRUE(waitUntil([&] { return row(editor).value("running").toBool(); }));
    EXPECT_EQ(row(editor).value("runningText").toString().toStdString(), "Running: quit it to uninstall it");
    EXPECT_FALSE(row(editor).value("tickEnabled").toBool());
    running->ids.clear();
    // Nothing is searched or toggled here to redraw the row: it has to follow the quitting by
    // itself.
    ASSERT_TRUE(waitUntil([&] { return !row(editor).value("running").toBool(); }));
    EXPECT_TRUE(row(editor).value("tickEnabled").toBool());

    // Opened once: its last use is shown.
    const std::string program = home / ".local/opt/Editor/bin/editor";
    const int fd = ::open(program.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Puts the last access a minute ahead, clearly after the install, and leaves the modification
    // time alone with UTIME_OMIT, so the program counts as opened and not as changed.
    struct timespec later[2] = {{::time(nullptr) + 60, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::futimens(fd, later), 0);
    ::close(fd);
    // The page follows its folders, so a listing begun before the program was opened may still land first.
    EXPECT_TRUE(waitUntil([&] {
        // Scans again at each try, since the new access time is only seen by a listing that
        // started after it was set.
        return await(uninstall.scan()) &&
               row(editor).value("useText").toString().startsWith(QStringLiteral("Last used"));
    })) << row(editor).value("useText").toString().toStdString();
}

TEST_F(UninstallPresenterTest, OnlyTheAppsOwnUninstallerEntryIsOfferedAndStartedByTheLauncher) {
    // Asked before any uninstaller is known, so nothing may be started; the comparison at the end
    // would show the extra call.
    presenter.openUninstaller(QString::fromStdString(editor));
    // Has Tool in its name, but its program lies outside Tool's own files, so it must not be
    // offered.
    home.write(".local/share/applications/tool-uninstall.desktop",
               "[Desktop Entry]\nType=Application\nName=Remove Tool\nNoDisplay=true\nExec=/bin/false\n");
    // The program lies inside Editor's folder, which is what makes the entry Editor's own.
    // NoDisplay keeps it out of menus but must not keep it from being found.
    const std::string entry = home.write(".local/share/applications/editor-remove.desktop",
                                         "[Desktop Entry]\nType=Application\nName=Uninstall Editor\nNoDisplay=true\n"
                                         "Exec=" + editor + "/bin/uninstall\n");
    presenter.expand(QString::fromStdString(tool));
    ASSERT_TRUE(loaded(uninstall, tool));
    EXPECT_FALSE(row(tool).value("hasUninstaller").toBool());
    presenter.expand(QString::fromStdString(editor));
    ASSERT_TRUE(loaded(uninstall, editor));
    ASSERT_TRUE(row(editor).value("hasUninstaller").toBool());
    // Tool has no uninstaller to offer, so this call has to be without effect, like the first one.
    presenter.openUninstaller(QString::fromStdString(tool));
    presenter.openUninstaller(QString::fromStdString(editor));
    ASSERT_TRUE(waitUntil([&] { return !commands->calls().empty(); }));
    // The launch may run on a pool thread. Waiting for the whole pool lets a wrongly started
    // second one be recorded too before the calls are compared.
    QThreadPool::globalInstance()->waitForDone();
    // The entry itself is handed to gio rather than its Exec line, and the single expected call
    // also shows that the two calls meant to do nothing did nothing.
    EXPECT_EQ(commands->calls(), (std::vector<std::vector<std::string>>{{"/usr/bin/gio", "launch", entry}}));
}

} // namespace
} // namespace sorvane
