// The uninstaller page used as a user uses it, on homes built the way people's are: games copied, moved or
// restored whole with saves inside, second games started by shell commands, autostart entries, desktop
// launchers and user units, a store's games and a runner's. The real model and presenter list the home,
// the app is ticked and opened, the confirmation read, the removal confirmed; then the Trash's info files,
// the disk and the activity log say what went.

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/apps/UninstallPresenter.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/TrashRecords.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::vector<std::pair<std::string, std::string>>;

// The inventory's installGap and waitPastTheGap share this value, so a file laid as `later` falls
// outside the span that still counts as the install.
constexpr auto kGap = std::chrono::seconds{2};
// Rows multiply it by a negative count to age a file: -400 * kDay moves a modification time 400
// days back.
constexpr std::chrono::seconds kDay{86'400};
// The leading "#!" also makes lay() mark the file executable.
const std::string kScript = "#!/bin/sh\nexit 0\n";
// The length 8 is given because the literal holds a NUL, at which the plain constructor would
// stop. The literal is split after \x7f because E is a hex digit and would be read into the
// escape. The filling brings the file to 208 bytes.
const std::string kElf = std::string("\x7f" "ELF\x02\x01\x01\0", 8) + std::string(200, 'x');

// Neither argument is quoted or escaped, so a row writes its command exactly as Exec needs it. A
// "HOME/" in it stays a placeholder until lay() writes the file.
std::string entry(const std::string& name, const std::string& exec) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n";
}

// One home and what must come of it. The rows use designated initialisers, which must follow the
// order of the fields here. An appNote, confirm or result left out is met by whatever the page
// shows, as every string contains the empty one, while a folderNote left out demands that there be
// no folder line.
struct JourneyHome {
    // It becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    Files install;     // written at once; "HOME/" is the home folder
    Files later{};     // the user's, written a gap after the install
    // Each offset is added to the time the file got when it was written. Only the modification
    // time moves; the file's birth and change times stay recent.
    std::vector<std::pair<std::string, std::chrono::seconds>> modified{}; // modification times moved
    // The target is stored as written, so a relative one resolves from the link's own folder:
    // ../../.steam/steam.sh in .local/bin leads to .steam/steam.sh in the home.
    std::vector<std::pair<std::string, std::string>> links{};             // link -> target
    std::string uninstall;            // the app's desktop entry, relative to the home
    // This is the whole set, since anything else found in the Trash fails the test too. It must
    // not be empty, and the program or its folder comes first when one goes, because the first
    // path decides how many items the log should count.
    std::vector<std::string> trashed; // relative to the home
    // Each of these is checked only for still being there; its content is not read.
    std::vector<std::string> kept{};
    std::string appNote{};    // in the application line's note
    std::string folderNote{}; // in the program folder's note, offered unticked; empty: none offered
    std::string confirm{};    // in the confirmation
    std::string result{};     // in the result line
};

// GoogleTest finds this through the argument's namespace and prints the name in place of the bytes
// of the struct.
void PrintTo(const JourneyHome& home, std::ostream* out) { *out << home.name; }

// The event loop runs until the condition holds; a minute, as a loaded machine lists and searches slowly.
bool waitLong(const std::function<bool()>& condition) {
    // The condition is tested before the deadline, so one that already holds returns at once
    // without running the event loop.
    QDeadlineTimer deadline(std::chrono::minutes(1));
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // Results handed over as queued events arrive only while this thread's loop runs, so a
        // plain sleep would never see the condition change. The call returns as soon as nothing is
        // pending, and the short sleep after it keeps the wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Relative to the home, with the slash at its end so that a file name can be appended directly.
const std::string kApps = ".local/share/applications/";

// Game A's folder with Game B inside it, and Game A's own entry; each row adds how Game B is started.
Files gameA(Files more) {
    // Game B lies inside Game A's folder, so taking that folder whole would take Game B with it.
    // The data file belongs to neither program by name and is expected to stay with the folder.
    Files files{{"Games/GameA/data.pak", "pak"},
                {"Games/GameA/GameB/gameb", kScript},
                {"Games/GameA/gamea", kScript},
                {kApps + "gamea.desktop", entry("Game A", "HOME/Games/GameA/gamea")}};
    files.insert(files.end(), more.begin(), more.end());
    return files;
}

// Builds a row in which a single file, `file`, is what starts Game B. That file is laid with the
// home, must survive, and must be named in the folder's note as the reason for keeping it. Game A
// still loses its program and its entry.
JourneyHome gameBStartedBy(std::string name, std::string file, std::string text) {
    // The page shortens the home to "~", so Desktop/gameb.desktop must appear as "Kept for
    // ~/Desktop/gameb.desktop".
    const std::string shown = "~/" + file;
    return {.name = std::move(name),
            .install = gameA({{file, std::move(text)}}),
            .uninstall = kApps + "gamea.desktop",
            .trashed = {"Games/GameA/gamea", kApps + "gamea.desktop"},
            .kept = {"Games/GameA/GameB/gameb", "Games/GameA/data.pak", file},
            .folderNote = "Kept for " + shown,
            .result = "Uninstalled Game A"};
}

// Game B started through a wrapper script outside both folders, which changes into Game B's.
JourneyHome gameBStartedByAWrapper() {
    // The entry names only the script, so nothing in it points into Game A's folder. The link to
    // Game B has to come from the script's text, yet the note must still name the entry.
    auto home = gameBStartedBy("SecondGameStartedByAWrapperScript", kApps + "gameb.desktop",
                               entry("Game B", "HOME/bin/start-gameb"));
    // The braces matter: "${HOME}/" does not contain "HOME/", so lay() leaves it alone and the
    // script keeps a real shell variable. The apostrophe in the script's comment has no partner,
    // so a reader that took it for a shell quote would run on past the cd line.
    home.install.push_back({"bin/start-gameb", "#!/bin/bash\n# Don't move Game B out of Game A's folder.\n"
                                               "cd \"${HOME}/Games/GameA/GameB\" || exit 1\nexec ./gameb \"$@\"\n"});
    home.kept.push_back("bin/start-gameb");
    return home;
}

// A row expects either the program file in the Trash, with the rest of its folder kept, or the
// folder itself when it may go whole, as with Lantern Viewer. Counts in the notes follow from the
// files laid: two files in Saves give "Holds Saves with 2 files", and the five files of Lantern
// Viewer give "5 files".
std::vector<JourneyHome> homes() {
    // Rows put HOME/, ~/ or %h/ before it, so the same program is reached through each way of
    // writing the home.
    const std::string gameB = "Games/GameA/GameB/gameb";
    return {
        // A folder that arrived in one piece: no clock tells it from an install; its names do.
        {.name = "GameCopiedWholeWithItsSaves",
         .install = {{"Games/Hollow/data/level1.pak", "pak"},
                     {"Games/Hollow/Saves/slot1.dat", "save"},
                     {"Games/Hollow/Saves/slot2.dat", "save"},
                     {"Games/Hollow/hollow", kScript},
                     {kApps + "hollow.desktop", entry("Hollow", "HOME/Games/Hollow/hollow")}},
         .uninstall = kApps + "hollow.desktop",
         .trashed = {"Games/Hollow/hollow", kApps + "hollow.desktop"},
         .kept = {"Games/Hollow/Saves/slot1.dat", "Games/Hollow/Saves/slot2.dat", "Games/Hollow/data/level1.pak"},
         .folderNote = "Holds Saves with 2 files",
         .result = "Uninstalled Hollow"},
        {.name = "GameMovedOrRestoredTheSaveOlderThanTheProgram",
         .install = {{"Games/Drift/SaveGames/profile1.sav", "save"},
                     {"Games/Drift/drift", kScript},
                     {kApps + "drift.desktop", entry("Drift", "HOME/Games/Drift/drift")}},
         .modified = {{"Games/Drift/drift", -400 * kDay}, {"Games/Drift/SaveGames/profile1.sav", -500 * kDay}},
         .uninstall = kApps + "drift.desktop",
         .trashed = {"Games/Drift/drift", kApps + "drift.desktop"},
         .kept = {"Games/Drift/SaveGames/profile1.sav"},
         .folderNote = "Holds SaveGames with 1 file"},
        {.name = "PresetCopiedInWithItsDates",
         .install = {{"Synth/lib/dsp.so", "so"},
                     {"Synth/Presets/warm.fxp", "preset"},
                     {"Synth/synth", kScript},
                     {kApps + "synth.desktop", entry("Synth", "HOME/Synth/synth")}},
         .modified = {{"Synth/Presets/warm.fxp", -30 * kDay}},
         .uninstall = kApps + "synth.desktop",
         .trashed = {"Synth/synth", kApps + "synth.desktop"},
         .kept = {"Synth/Presets/warm.fxp", "Synth/lib/dsp.so"},
         .folderNote = "Holds Presets with 1 file"},
        {.name = "SettingsArchiveUnpackedWithinAMinuteOfTheInstall",
         .install = {{"Editor3/config/settings.ini", "x=1"},
                     {"Editor3/config/keys.ini", "k=2"},
                     {"Editor3/editor3", kScript},
                     {kApps + "editor3.desktop", entry("Editor3", "HOME/Editor3/editor3")}},
         .uninstall = kApps + "editor3.desktop",
         .trashed = {"Editor3/editor3", kApps + "editor3.desktop"},
         .kept = {"Editor3/config/settings.ini", "Editor3/config/keys.ini"},
         .folderNote = "Holds config with 2 files"},
        // A document of the user's, beside what the program ships (its read-me and manual are its own).
        {.name = "DocumentBesideTheShippedReadMe",
         .install = {{"Painter/README", "read me"},
                     {"Painter/docs/manual.pdf", "%PDF"},
                     {"Painter/poster.kra", "kra"},
                     {"Painter/painter", kScript},
                     {kApps + "painter.desktop", entry("Painter", "HOME/Painter/painter")}},
         .uninstall = kApps + "painter.desktop",
         .trashed = {"Painter/painter", kApps + "painter.desktop"},
         .kept = {"Painter/poster.kra", "Painter/README"},
         .folderNote = "Holds poster.kra: that looks like yours."},
        {.name = "CleanInstallGoesWholeShownForWhatItHolds",
         .install = {{"Lantern-Viewer-2.1/lib/liblantern.so", "lib"},
                     {"Lantern-Viewer-2.1/README", "read me"},
                     {"Lantern-Viewer-2.1/LICENSE", "licence"},
                     {"Lantern-Viewer-2.1/docs/manual.pdf", "%PDF"},
                     {"Lantern-Viewer-2.1/lantern", kScript},
                     {kApps + "lantern.desktop", entry("Lantern Viewer", "HOME/Lantern-Viewer-2.1/lantern")}},
         .uninstall = kApps + "lantern.desktop",
         .trashed = {"Lantern-Viewer-2.1", kApps + "lantern.desktop"},
         .appNote = "5 files",
         .confirm = "~/Lantern-Viewer-2.1\n5 files",
         .result = "Uninstalled Lantern Viewer and its folder ~/Lantern-Viewer-2.1"},
        // Another application's program inside the folder, however it is started.
        gameBStartedBy("SecondGameStartedByALoginShell", kApps + "gameb.desktop",
                       entry("Game B", "bash -lc \"cd ~/Games/GameA/GameB && ./gameb\"")),
        gameBStartedBy("SecondGameStartedByShellWithFlagsAndQuotes", kApps + "gameb.desktop",
                       entry("Game B", "sh -ec \"cd 'HOME/Games/GameA/GameB' && ./gameb\"")),
        gameBStartedBy("SecondGameStartedRelativeToTheHome", kApps + "gameb.desktop",
                       entry("Game B", "sh -c \"cd Games/GameA/GameB && exec ./gameb\"")),
        gameBStartedBy("SecondGameOnlyInAnAutostartEntry", ".config/autostart/trayb.desktop",
                       entry("Tray B", "~/" + gameB + " --tray")),
        gameBStartedBy("SecondGameOnlyOnTheDesktop", "Desktop/gameb.desktop", entry("Game B", "HOME/" + gameB)),
        gameBStartedBy("SecondGameOnlyInAUserUnit", ".config/systemd/user/gameb.service",
                       "[Unit]\nDescription=B\n[Service]\nExecStart=%h/" + gameB + " --server\n"),
        gameBStartedByAWrapper(),
        // A launcher is never one application's.
        {.name = "StoreGameTakesOnlyItsEntry",
         .install = {{".steam/steam.sh", kScript},
                     {kApps + "steam.desktop", entry("Steam", "steam %U")},
                     {kApps + "portal.desktop", entry("Portal", "steam steam://rungameid/400")},
                     {".config/autostart/steam.desktop", entry("Steam", "steam -silent")}},
         .links = {{".local/bin/steam", "../../.steam/steam.sh"}},
         .uninstall = kApps + "portal.desktop",
         .trashed = {kApps + "portal.desktop"},
         .kept = {".local/bin/steam", ".steam/steam.sh", ".config/autostart/steam.desktop", kApps + "steam.desktop"},
         .appNote = "starts through ~/.local/bin/steam",
         .result = "Uninstalled Portal"},
        {.name = "RunnerStartedByManyEntriesStays",
         .install = {{"Apps/Runner/runner", kScript},
                     {kApps + "runner.desktop", entry("Runner", "HOME/Apps/Runner/runner")},
                     {kApps + "game-one.desktop", entry("Game One", "HOME/Apps/Runner/runner --play game-one")},
                     {kApps + "game-two.desktop", entry("Game Two", "HOME/Apps/Runner/runner --play game-two")}},
         .uninstall = kApps + "game-one.desktop",
         .trashed = {kApps + "game-one.desktop"},
         .kept = {"Apps/Runner/runner", kApps + "game-two.desktop", kApps + "runner.desktop"},
         .appNote = "starts through ~/Apps/Runner/runner"},
        {.name = "LauncherAppImageGivenAnAddressStays",
         .install = {{"Applications/Heroic.AppImage", kElf},
                     {kApps + "heroic-game.desktop",
                      entry("Sky Game", "HOME/Applications/Heroic.AppImage --no-gui heroic://launch/gog/123")}},
         .uninstall = kApps + "heroic-game.desktop",
         .trashed = {kApps + "heroic-game.desktop"},
         .kept = {"Applications/Heroic.AppImage"},
         .appNote = "starts through ~/Applications/Heroic.AppImage"},
        // Earlier rounds: the application's own autostart entry goes with it; a file saved after the install
        // keeps the folder.
        {.name = "OwnAutostartEntryGoesWithTheApp",
         .install = {{"Applications/TidyUp.AppImage", kElf},
                     {kApps + "tidyup.desktop", entry("TidyUp", "HOME/Applications/TidyUp.AppImage")},
                     {".config/autostart/tidy-login.desktop",
                      entry("Tidy at log-in", "HOME/Applications/TidyUp.AppImage --tray")},
                     {".config/autostart/other.desktop", entry("Other", "/usr/bin/true")}},
         .uninstall = kApps + "tidyup.desktop",
         .trashed = {"Applications/TidyUp.AppImage", kApps + "tidyup.desktop", ".config/autostart/tidy-login.desktop"},
         .kept = {".config/autostart/other.desktop"},
         .result = "Uninstalled TidyUp"},
        {.name = "SceneSavedAfterTheInstall",
         .install = {{"Blender/lib/libcycles.so", "lib"},
                     {"Blender/blender", kScript},
                     {kApps + "blender.desktop", entry("Blender", "HOME/Blender/blender")}},
         .later = {{"Blender/scene.blend", "scene"}},
         .uninstall = kApps + "blender.desktop",
         .trashed = {"Blender/blender", kApps + "blender.desktop"},
         .kept = {"Blender/scene.blend", "Blender/lib/libcycles.so"},
         .folderNote = "1 file is yours"},
    };
}

class UninstallHomesJourney : public AppModelTest, public ::testing::WithParamInterface<JourneyHome> {
protected:
    // Links in the path are resolved once here, and the inventory is given the same string,
    // because the test compares paths as plain text. The home must exist by now, which holds as
    // the base class is constructed first.
    std::string h = fs::canonical(home.path()).string();

    // Writes each file with the home's real path in place of HOME, and marks scripts and ELF files
    // executable by their first bytes. Desktop entries, units and data begin otherwise and keep
    // the mode they were written with.
    void lay(const Files& files) {
        for (const auto& [relative, content] : files) {
            std::string text = content;
            // The search goes on behind the inserted path, so a home whose own path contains
            // "HOME/" cannot loop forever. With h as /tmp/x, "Exec=HOME/Synth/synth" matches at 5,
            // becomes "Exec=/tmp/x/Synth/synth", and the search resumes at 11, on the slash that
            // was kept.
            for (auto at = text.find("HOME/"); at != std::string::npos; at = text.find("HOME/", at + h.size()))
                text.replace(at, 4, h);
            const std::string path = home.write(relative, text);
            if (text.starts_with("#!") || text.starts_with("\x7f" "ELF")) fs::permissions(path, fs::perms::owner_all);
        }
    }

    // Waits until a file written now is born more than the gap after everything in the home.
    void waitPastTheGap() {
        // The time a file came into being, or its last change of status where the file system
        // reports no birth time. A link is measured itself, not its target.
        const auto born = [](const std::string& path) {
            struct statx status {};
            ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &status);
            const auto& time = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_ctime;
            return std::chrono::seconds{time.tv_sec} + std::chrono::nanoseconds{time.tv_nsec};
        };
        std::chrono::nanoseconds last{};
        // Folders count as well as files, so the wait starts from the newest thing of either kind.
        // It runs before the first probe is written, which therefore cannot push the limit
        // forward.
        for (const auto& file : fs::recursive_directory_iterator(h)) last = std::max(last, born(file.path().string()));
        const std::string probe = config / "probe";
        while (true) {
            std::ofstream(probe) << "tick";
            if (born(probe) > last + kGap) break;
            // Writing over an existing file keeps its birth time, so the probe has to be created
            // anew for each try. With the newest file born at 100.0 s and a gap of 2 s, a probe
            // born at 101.9 s is removed and one born at 102.1 s ends the wait.
            fs::remove(probe);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Inside this namespace, a bare `testing` means sorvane::testing; GoogleTest's own needs the
    // leading colons.
    std::set<std::string> trashed() const { return testing::trashedPaths(dataHome.str()); }
};

// The home is finished before the model exists, so the first listing already sees it whole.
// Everything the page says is read before remove() is called, and only then are the disk, the
// Trash and the log compared with the row.
TEST_P(UninstallHomesJourney, WhatIsNotProvablyTheAppsStaysAndWhatGoesIsShownFirst) {
    const JourneyHome& row = GetParam();
    lay(row.install);
    for (const auto& [link, target] : row.links) {
        // A link may lie in a folder that no installed file has created, such as .local/bin.
        fs::create_directories(fs::path(h + "/" + link).parent_path());
        fs::create_symlink(target, h + "/" + link);
    }
    // This has to follow lay(), since writing a file sets its modification time anew.
    for (const auto& [relative, offset] : row.modified) {
        const std::string path = h + "/" + relative;
        const auto time = fs::last_write_time(path);
        fs::last_write_time(path, time + offset);
    }
    if (!row.later.empty()) {
        // Only rows with later files pay for this wait. Without it those files would be born
        // together with the install and look like part of it.
        waitPastTheGap();
        lay(row.later);
    }

    auto s = services();
    // The home's .local/bin is among the folders given here, which is how an entry that says only
    // "steam" can be shown as starting through ~/.local/bin/steam.
    DesktopApplications desktop{h, h + "/.local/share", {}, {h + "/.local/bin", "/usr/bin"}, h + "/.config"};
    desktop.installGap = kGap;
    s.applications = AppInventory(h, std::vector<std::string>{}, desktop);
    s.runningApps = std::make_shared<StaticRunningApps>();
    const auto model = std::make_unique<AppModel>(s);
    UninstallModel& uninstall = *model->uninstall();
    // Declared after the model, so it is destroyed first and its plain pointer to the model does
    // not outlive it.
    UninstallPresenter presenter;
    presenter.setModel(model.get());

    // The page appears, lists the home; the app is ticked and opened.
    presenter.appear();
    const std::string entryPath = h + "/" + row.uninstall;
    // The entry file identifies the application, because its path may be a program, a folder or
    // the entry itself. Null means it is not listed yet.
    const auto listed = [&]() -> const InstalledApp* {
        for (const auto& app : uninstall.apps()) {
            if (app.desktopEntry == entryPath) return &app;
        }
        return nullptr;
    };
    // Being listed is not enough: the scan must also have finished, so that ticking does not race
    // with a list still being filled.
    ASSERT_TRUE(waitLong([&] { return listed() != nullptr && uninstall.appsRun().state.phase != ScanPhase::working; }));
    // Copied out, as the pointer is good only for the list as it is now. The same path is the key
    // for ticking, for the leftovers and for opening the lines.
    const std::string path = listed()->path;
    presenter.toggle(QString::fromStdString(path));
    // Ticking starts the search for leftovers, and the lines are complete only after it. Opening
    // or removing sooner would test a half-filled page.
    ASSERT_TRUE(waitLong([&] { return uninstall.leftoversByApp().contains(path) && presenter.goEnabled(); }));
    presenter.expand(QString::fromStdString(path));

    const QVariantList lines = presenter.openLines();
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(lines.isEmpty());
    const QString appNote = lines.front().toMap().value("note").toString();
    EXPECT_TRUE(appNote.contains(QString::fromStdString(row.appNote))) << appNote.toStdString();
    QVariantMap folderLine;
    for (const auto& line : lines) {
        if (line.toMap().value("title").toString() == QStringLiteral("Program folder")) folderLine = line.toMap();
    }
    // With no note in the row, no folder line may be offered at all. Otherwise the line must be
    // there, marked as merely possible and left unticked, so the removal below leaves the folder's
    // remaining files in place.
    if (row.folderNote.empty()) {
        EXPECT_TRUE(folderLine.isEmpty()) << folderLine.value("note").toString().toStdString();
    } else {
        ASSERT_FALSE(folderLine.isEmpty());
        EXPECT_TRUE(folderLine.value("possible").toBool());
        EXPECT_FALSE(folderLine.value("ticked").toBool());
        const QString note = folderLine.value("note").toString();
        EXPECT_TRUE(note.contains(QString::fromStdString(row.folderNote))) << note.toStdString();
    }
    const QString confirm = presenter.confirmDetail();
    EXPECT_TRUE(confirm.contains(QString::fromStdString(row.confirm))) << confirm.toStdString();

    // Taken before the removal, so that a larger count later proves a new entry was written and
    // back() is that entry.
    const auto logged = model->activityLog().entries().size();
    presenter.remove();
    ASSERT_TRUE(waitLong([&] { return model->activityLog().entries().size() > logged && !uninstall.removing(); }));

    std::set<std::string> expected;
    for (const auto& gone : row.trashed) {
        expected.insert(h + "/" + gone);
        // The status is that of the path itself, so a link counts as present even when its target
        // is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(h + "/" + gone))) << gone;
    }
    // Comparing whole sets also catches a path that went to the Trash without the row naming it.
    EXPECT_EQ(trashed(), expected);
    for (const auto& stays : row.kept) EXPECT_TRUE(fs::exists(fs::symlink_status(h + "/" + stays))) << stays;
    const auto& entry = model->activityLog().entries().back();
    EXPECT_EQ(entry.removedApps, 1);
    // A program and its own launcher are one item; an application that is only its entry is that item.
    const bool entryOnly = row.trashed.front().ends_with(".desktop");
    // Two paths for Hollow, program and entry, make 2 - 1 = 1 item; TidyUp's three, with its
    // autostart entry, make 2; Portal's lone entry stays 1.
    EXPECT_EQ(entry.removedItems, static_cast<std::int64_t>(row.trashed.size()) - (entryOnly ? 0 : 1));
    // The result line is waited for separately, since it need not be there yet when the log entry
    // is.
    ASSERT_TRUE(waitLong([&] { return presenter.resultNote().contains(QString::fromStdString(row.result)); }))
        << presenter.resultNote().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Homes, UninstallHomesJourney, ::testing::ValuesIn(homes()),
                         [](const ::testing::TestParamInfo<JourneyHome>& info) { return info.param.name; });

} // namespace
} // namespace sorvane::testing
