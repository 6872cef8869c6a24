/*
 * Checks how a list of applications and their leftovers becomes an ordered removal plan. The tests
 * build applications and leftovers in memory, pass them to the static plan function with a list of
 * unticked paths and a predicate for running applications, and compare the resulting items with a
 * hand-written list. Because whole vectors are compared, the order of items matters as much as
 * their content. The last test covers the text helper that finds a parent directory. The tests
 * share only the small builders at the top, so they can run in any order.
 */
#include <gtest/gtest.h>
#include <string>
#include <unordered_set>
#include <vector>

#include "cleanup/UninstallPlanner.hpp"
#include "core/AppIdentity.hpp"

namespace sorvane {
namespace {

using Entry = UninstallPlanner::Entry;
using Mode = CleanupItem::Mode;

// The name is copied into both the path and the name field, so it must not be moved; the
// identifier is used once and can be. Fields are filled by position, and those after the nullopt
// keep their defaults.
InstalledApp app(std::string name, std::string identifier, std::int64_t size) {
    return {"/Applications/" + name + ".app", name, std::move(identifier), ByteCount{size}, std::nullopt};
}

Leftover leftover(std::string path, std::int64_t size) {
    return {std::move(path), "Caches", ByteCount{size}, Leftover::Match::exact};
}

// The set is moved into the lambda, so the predicate owns its names and stays valid after this
// function returns. It matches on the exact application name, not on path or identifier.
auto runningNamed(std::unordered_set<std::string> names) {
    return
        [names = std::move(names)](const InstalledApp& candidate) { return names.contains(candidate.name); };
}

TEST(UninstallPlanner, PlansEachApplicationThenItsLeftoversOnceAndSkipsSystemRunningAndUnticked) {
    const auto editor = app("Editor", "org.example.Editor", 100);
    const auto player = app("Player", "org.example.Player", 50);
    const auto busy = app("Busy", "org.example.Busy", 70);
    const auto system = app("Safari", "com.apple.Safari", 900);
    // The identifier is the prefix plus a suffix, so the entry is left out only if the planner
    // matches the prefix instead of one complete identifier.
    const auto own = app("Sorvane", std::string(kOwnBundleIdentifierPrefix) + "Other", 10);
    const std::string shared = "/home/u/Library/Caches/org.example.Shared";

    // The order of entries is part of the test. The shared cache is listed under both Editor and
    // Player and must go to Editor, which comes first. Editor then appears a second time and must
    // add nothing.
    const std::vector<Entry> entries{
        {system, {leftover("/home/u/Library/Caches/com.apple.Safari", 5)}},
        {editor,
         {leftover("/home/u/Library/Caches/org.example.Editor", 7), leftover(shared, 3),
          leftover("/home/u/Library/Logs/Editor", 2)}},
        {busy, {leftover("/home/u/Library/Caches/org.example.Busy", 11)}},
        {own, {}},
        {player, {leftover(shared, 3), leftover("/home/u/Library/Caches/org.example.Player", 4)}},
        {editor, {leftover("/home/u/Library/Caches/org.example.Editor", 7)}},
    };
    // The second argument holds the paths the user unticked, so Editor's log stays while its other
    // leftovers go.
    const auto plan =
        UninstallPlanner::plan(entries, {"/home/u/Library/Logs/Editor"}, runningNamed({"Busy"}));

    // The fifth field is the path of the application's item that a leftover follows. Applications
    // leave it empty, and the shared cache names Editor only.
    const std::vector<CleanupItem> expected{
        {"/Applications/Editor.app", "/Applications", ByteCount{100}, Mode::trash},
        {"/home/u/Library/Caches/org.example.Editor", "/home/u/Library/Caches", ByteCount{7}, Mode::trash,
         editor.path},
        {shared, "/home/u/Library/Caches", ByteCount{3}, Mode::trash, editor.path},
        {"/Applications/Player.app", "/Applications", ByteCount{50}, Mode::trash},
        {"/home/u/Library/Caches/org.example.Player", "/home/u/Library/Caches", ByteCount{4}, Mode::trash,
         player.path},
    };
    EXPECT_EQ(plan.items, expected);
    EXPECT_EQ(plan.apps, (std::vector{editor, player}));
    // Only the running application is reported as skipped. The system application and the one with
    // the own prefix appear in neither list.
    EXPECT_EQ(plan.skippedRunning, std::vector{busy});
    // 100 + 7 + 3 for Editor and 50 + 4 for Player make 164. The shared 3 counts once, and the
    // unticked 2 does not count.
    EXPECT_EQ(plan.totalSize, ByteCount{164});
}

TEST(UninstallPlanner, NothingTickedGivesAnEmptyPlan) {
    EXPECT_EQ(UninstallPlanner::plan({}, {}, runningNamed({})), UninstallPlanner::Plan{});
}

TEST(UninstallPlanner, EachKindTakesWhatGoesWithIt) {
    using Kind = InstalledApp::Kind;
    const InstalledApp image{"/home/u/Apps/Tool.AppImage", "Tool", "tool-app", ByteCount{40}, std::nullopt,
                             Kind::appImage, "/home/u/.local/share/applications/tool-app.desktop"};
    const InstalledApp folder{"/home/u/.local/opt/Editor", "Editor", "editor", ByteCount{30}, std::nullopt,
                              Kind::homeProgram, "/home/u/.local/share/applications/editor.desktop"};
    const InstalledApp paint{"/home/u/.local/share/flatpak/app/org.example.Paint", "Paint", "org.example.Paint",
                             ByteCount{20}, std::nullopt, Kind::flatpak,
                             "/home/u/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop"};
    // A system application yields no item at all, so it is missing from the items and from the
    // applications below.
    const InstalledApp viewer{"/usr/share/applications/viewer.desktop", "Viewer", "viewer", ByteCount{}, std::nullopt,
                              Kind::system, "/usr/share/applications/viewer.desktop"};
    // A package the user installed goes through its package manager; one held in place stays.
    const InstalledApp player{"/usr/share/applications/vlc.desktop",
                              "VLC",
                              "vlc",
                              ByteCount{100},
                              std::nullopt,
                              Kind::package,
                              "/usr/share/applications/vlc.desktop",
                              AppPackage{"vlc"}};
    // The hold keeps this package in place, and its leftover stays with it: neither the 9 nor the
    // 3 reaches the total.
    const InstalledApp calculator{"/usr/share/applications/calc.desktop",
                                  "Calculator",
                                  "calc",
                                  ByteCount{9},
                                  std::nullopt,
                                  Kind::package,
                                  "/usr/share/applications/calc.desktop",
                                  AppPackage{"gnome-calculator", AppPackage::Hold::desktop, {"gnome-core"}}};
    // Nothing is unticked and nothing runs, so whatever is left out is left out because of its
    // kind or its hold.
    const auto plan = UninstallPlanner::plan({{image, {leftover("/home/u/.config/tool-app", 5)}},
                                              {folder, {}},
                                              {paint, {}},
                                              {viewer, {}},
                                              {player, {leftover("/home/u/.config/vlc", 7)}},
                                              {calculator, {leftover("/home/u/.config/calc", 3)}}},
                                             {}, runningNamed({}));
    const std::string entries = "/home/u/.local/share/applications";
    // Launchers get their own item for the AppImage and the home program only. For the flatpak and
    // the package, a single item in their own mode stands for the application, and the package
    // item also carries the package name.
    std::vector<CleanupItem> expected{
        {image.path, "/home/u/Apps", ByteCount{40}, Mode::trash},
        {image.desktopEntry, entries, ByteCount{}, Mode::trash, image.path},
        {"/home/u/.config/tool-app", "/home/u/.config", ByteCount{5}, Mode::trash, image.path},
        {folder.path, "/home/u/.local/opt", ByteCount{30}, Mode::trash},
        {folder.desktopEntry, entries, ByteCount{}, Mode::trash, folder.path},
        {paint.path, "/home/u/.local/share/flatpak/app", ByteCount{20}, Mode::flatpak},
        {player.path, "/usr/share/applications", ByteCount{100}, Mode::package, {}, "vlc"},
        {"/home/u/.config/vlc", "/home/u/.config", ByteCount{7}, Mode::trash, player.path},
    };
    // A launcher goes as a part of its program, not as an item of its own.
    expected[1].counted = expected[4].counted = false;
    EXPECT_EQ(plan.items, expected);
    EXPECT_EQ(plan.apps, (std::vector{image, folder, paint, player}));
    // 40 + 5 + 30 + 20 + 100 + 7 make 202; launchers add zero.
    EXPECT_EQ(plan.totalSize, ByteCount{202});
}

// What each item was when listed travels with it; a program folder the user ticked is the application's
// item, the program inside going with it; a unit's links go first, the unit stopped before the first.
TEST(UninstallPlanner, ItemsCarryWhatTheyWereAndTheUsersChoiceOfTheFolder) {
    using Kind = InstalledApp::Kind;
    InstalledApp notes{"/home/u/Notes/bin/notes", "Notes", "notes", ByteCount{10}, std::nullopt, Kind::homeProgram,
                       "/home/u/.local/share/applications/notes.desktop"};
    // Each identity in this test has a different second number, 11 to 16, so an identity copied to
    // the wrong item makes the comparison fail.
    notes.identity = FileIdentity{1, 11};
    notes.entryIdentity = FileIdentity{1, 12};
    // This folder encloses the program's own path, which is why ticking it replaces the program's
    // item instead of adding another.
    Leftover folder{"/home/u/Notes", {}, ByteCount{500}, Leftover::Match::possible, Leftover::Kind::programFolder,
                    FileIdentity{1, 13}};
    folder.fingerprint = 77;
    folder.userFileCount = 1;
    Leftover unit{"/home/u/.config/systemd/user/notes.service", "systemd/user", ByteCount{1}, Leftover::Match::exact,
                  Leftover::Kind::startup, FileIdentity{1, 14}};
    // Links and their identities are matched by index: the first link has identity 15.
    unit.links = {"/home/u/.config/systemd/user/default.target.wants/notes.service"};
    unit.linkIdentities = {FileIdentity{1, 15}};
    unit.unit = "notes.service";
    Leftover data{"/home/u/.config/notes", ".config", ByteCount{4}, Leftover::Match::exact, Leftover::Kind::data,
                  FileIdentity{1, 16}};
    data.fingerprint = 78;
    const std::string units = "/home/u/.config/systemd/user";
    const std::string entries = "/home/u/.local/share/applications";

    // Unticked, the folder stays and the program goes alone.
    auto plan = UninstallPlanner::plan({{notes, {unit, folder, data}}}, {folder.path}, runningNamed({}));
    auto program = CleanupItem{notes.path, "/home/u/Notes/bin", ByteCount{10}, Mode::trash};
    program.identity = notes.identity;
    auto entry = CleanupItem{notes.desktopEntry, entries, ByteCount{}, Mode::trash, notes.path};
    entry.identity = notes.entryIdentity;
    auto link = CleanupItem{unit.links[0], units + "/default.target.wants", ByteCount{}, Mode::trash, notes.path};
    // Only the link carries the unit to stop, because it comes before the unit file; the file's
    // item below leaves that field empty.
    link.stopUnit = "notes.service";
    // The launcher is a part of the program, the link a part of its unit.
    entry.counted = link.counted = false;
    link.identity = FileIdentity{1, 15};
    auto file = CleanupItem{unit.path, units, ByteCount{1}, Mode::trash, notes.path};
    file.identity = unit.identity;
    auto settings = CleanupItem{data.path, "/home/u/.config", ByteCount{4}, Mode::trash, notes.path};
    settings.identity = data.identity;
    settings.fingerprint = 78;
    // The link precedes its unit file, and the leftovers otherwise keep their given order.
    EXPECT_EQ(plan.items, (std::vector{program, entry, link, file, settings}));
    EXPECT_EQ(plan.appItems, std::vector{notes.path});

    // Ticked by the user, the folder is the application's item, checked against what it held.
    plan = UninstallPlanner::plan({{notes, {unit, folder, data}}}, {}, runningNamed({}));
    // The folder comes first although it was the second leftover passed in. Its size is 500, not
    // 510, since the program inside has no item of its own.
    auto whole = CleanupItem{folder.path, "/home/u", ByteCount{500}, Mode::trash};
    whole.identity = folder.identity;
    whole.fingerprint = 77;
    // The remaining items are the same as before except for the one they follow, which is now the
    // folder instead of the program.
    entry.after = link.after = file.after = settings.after = folder.path;
    EXPECT_EQ(plan.items, (std::vector{whole, entry, link, file, settings}));
    EXPECT_EQ(plan.apps, std::vector{notes});
    // The application itself is unchanged in the plan, but the path recorded for its item is now
    // the folder's.
    EXPECT_EQ(plan.appItems, std::vector{folder.path});
}

// A trailing slash does not count as a component, so "/Applications/Tool.app/" still gives
// "/Applications". The root is its own parent, and a path without a slash gives an empty text.
TEST(UninstallPlanner, ParentTextDropsTheLastComponent) {
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"/Applications/Tool.app", "/Applications"},
        {"/Applications/Tool.app/", "/Applications"},
        {"/Tool.app", "/"},
        {"/", "/"},
        {"Tool.app", ""},
        {"", ""},
        {"/home/u/Library/Application Support/Tool", "/home/u/Library/Application Support"},
    };
    // The path is added to the failure message, since the loop would not otherwise show which case
    // failed.
    for (const auto& c : cases) EXPECT_EQ(UninstallPlanner::parentText(c.path), c.parent) << c.path;
}

} // namespace
} // namespace sorvane
