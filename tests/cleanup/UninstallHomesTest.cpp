// Homes built the way real users' are: programs unpacked among the user's own files, games inside games,
// links in the path, things changed between the listing and the removal, XDG folders set to odd places. Each
// is listed, planned as the uninstaller plans it (possible matches unticked) and removed through the real
// executor into the real freedesktop Trash of a temporary data home; then the disk says what went.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "cleanup/CleanupExecutor.hpp"
#include "cleanup/FreedesktopTrash.hpp"
#include "cleanup/UninstallPlanner.hpp"
#include "scanning/AppInventory.hpp"
#include "scanning/AppInventoryRules.hpp"
#include "scanning/VendorUninstaller.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/SameInode.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/TrashRecords.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Files = std::vector<std::pair<std::string, std::string>>;

// The install gap for the whole table, in place of the application's minute: long enough for a
// test to keep writes inside it, short enough to wait out between the phases.
constexpr auto kGap = std::chrono::seconds{2};
const std::string kScript = "#!/bin/sh\nexit 0\n";
// The literal is split because the E would otherwise be read as another hex digit after \x7f, and
// the length 8 is given because the last byte is a zero that a plain C string would drop. With the
// 200 bytes of filler the file has 208 bytes.
const std::string kElf = std::string("\x7f" "ELF\x02\x01\x01\0", 8) + std::string(200, 'x');
constexpr std::chrono::seconds kDay{86'400};

// Records each command and whether the unit's file was still there when it ran.
struct StopRecorder final : ProcessRunning {
    std::string unitFile;
    // Mutable, like the two fields below, because the interface's run is const and still has to
    // record.
    mutable std::mutex mutex;
    mutable std::vector<std::string> calls;
    // Holds the answer for the latest call only; the row that reads it expects exactly one call.
    mutable bool fileWasThere = false;

    // Starts no process: the command is joined with spaces, for instance "/usr/bin/systemctl
    // --user stop -- tidyd.service", and 0 is returned as if it had succeeded. The lock keeps
    // calls from different threads from mixing up the list.
    std::int32_t run(const std::string& executable, const std::vector<std::string>& arguments) const override {
        const std::lock_guard lock(mutex);
        std::string call = executable;
        for (const auto& argument : arguments) call += " " + argument;
        calls.push_back(call);
        // Looked up at the moment of the command, since the unit's file is expected in the Trash
        // by the time the test can check.
        fileWasThere = fs::exists(unitFile);
        return 0;
    }
};

// One home and what should become of it: first the fields that set up the disk, then the two
// hooks, then the expected result. The rows use designated initialisers, so they must name fields
// in the order declared here. A field left out keeps its default; in the set-up part that means no
// step is taken.
struct Case {
    std::string name;
    // This list and the next two are each written for all rows together, with a wait longer than
    // the install gap between one list and the next, so their files differ in birth time.
    Files before{};  // the user's, there before the program came
    Files install{}; // the program's own, unpacked at once
    Files later{};   // the user's, added after the install
    std::vector<std::pair<std::string, std::string>> links{}; // link -> target, relative to the home
    // Modification times set back or forth from the install's, as an archive or a restore leaves them.
    std::vector<std::pair<std::string, std::chrono::seconds>> modified{};
    // A file's modification time set to another's and an offset.
    std::vector<std::tuple<std::string, std::string, std::chrono::seconds>> modifiedAfter{};
    // Links made with the install (link -> target).
    std::vector<std::pair<std::string, std::string>> installLinks{};
    // Files of the install written one after another, each a little less than the install gap after the
    // one before, over more than one gap; their modification times set to the program's, as an unpacker
    // keeps the archive's.
    std::vector<std::string> steps{};
    // Written by writeInSteps ahead of the steps, so it is not listed in install as well.
    std::string stepsProgram{};
    // Folders whose files all get a status change at once after the saves (a `chown -R`).
    std::vector<std::string> repaired{};
    // Where a file system is mounted, with a file on it, before the listing.
    std::vector<std::string> mounts{};
    // id, name, program (relative to the home) of each desktop entry in the data home
    std::vector<std::array<std::string, 3>> entries{};
    // id and whole text of entries written as launchers write them; "HOME/" is the home folder
    std::vector<std::pair<std::string, std::string>> rawEntries{};
    // Has to equal an entry's id, as it is looked up among the listed applications and also names
    // the .desktop file expected to go.
    std::string uninstall{}; // the id removed
    // Runs on the finished inventory before it lists anything, to point one of its XDG folders
    // elsewhere.
    std::function<void(AppInventory&, const std::string& home)> configure{};
    // Runs after the plan is made and before the executor starts, so the plan is out of date by
    // then.
    std::function<void(const std::string& home)> afterListing{};
    // The row's own desktop entry is added to these unless entryKept is set. The whole set is
    // compared, so a path that goes without being named here fails the row.
    std::vector<std::string> trashed{}; // relative to the home: in the Trash, gone from its place
    std::vector<std::string> kept{};    // still in place
    // Compared exactly and in order, so an empty list also says that nothing was skipped for this
    // reason.
    std::vector<std::string> changed{}; // skipped as "changed"
    bool entryKept = false;           // the desktop entry stays with the program
    // Left empty, it means that no program folder may be offered at all.
    std::string offered{};            // the program folder, or a data leftover, offered unticked
    // Checked whenever something is offered, as are the other programs and mount points, so their
    // defaults are expectations too.
    std::int64_t offeredUserFiles = 0;
    std::vector<std::string> offeredNamed{}; // when given: the user's files it names
    // Relative to the offered folder: Farewell/farewell stands for the program below GOG
    // Games/Celeste.
    std::vector<std::string> offeredOthers{};
    std::vector<std::string> offeredMounts{};
    // Empty means that no such entry may be found.
    std::string vendorUninstaller{}; // the maker's uninstaller entry offered, relative to the home
};

// Creates missing parents and replaces the whole content. A file that exists is truncated and
// keeps its inode and birth time, so a new birth needs the file removed first.
std::string write(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    // Scripts and ELF files are made executable, for the owner only. By now the stream's temporary
    // has closed and written the file. The mode change also moves the change time, so callers read
    // that time after write returns.
    if (content.starts_with("#!") || content.starts_with("\x7f" "ELF")) fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Sets the modification time, given in nanoseconds since 1970, on a link itself rather than on its
// target. The birth time stays and the change time moves to now, so a file can look old by one
// clock and new by another.
void setModified(const std::string& path, std::chrono::nanoseconds since) {
    const auto count = since.count();
    // The first entry leaves the access time alone. The second splits the count:
    // 1,700,000,000,500,000,000 becomes 1,700,000,000 seconds and 500,000,000 nanoseconds. The
    // count must not be negative, as the remainder would then be no valid nanosecond value.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {count / 1'000'000'000, count % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::string withHome(std::string text, const std::string& home) {
    // Four characters are replaced, so the slash stays: with the home /tmp/x/home, Exec=HOME/Apps
    // becomes Exec=/tmp/x/home/Apps. The search goes on behind the inserted path, so a home that
    // itself contains HOME/ is not expanded again.
    for (auto at = text.find("HOME/"); at != std::string::npos; at = text.find("HOME/", at + home.size()))
        text.replace(at, 4, home);
    return text;
}

// Nanoseconds since 1970 of the last status change, for a link its own. The waits use this clock
// because utimensat cannot set it to a chosen value as it can a modification time.
std::int64_t changeTime(const std::string& path) {
    struct stat status {};
    // 0 lies before the time of any file made here, so a missing path does not raise a maximum
    // taken over these times.
    if (::lstat(path.c_str(), &status) != 0) return 0;
    return static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1'000'000'000 + status.st_ctim.tv_nsec;
}

std::int64_t birthTime(const std::string& path) {
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &status) != 0) return 0;
    // Not every file system records a birth, and the mask says whether this one did. Otherwise the
    // change time stands in, which is close enough for a file read right after it was made.
    const auto& time = (status.stx_mask & STATX_BTIME) != 0 ? status.stx_btime : status.stx_ctime;
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Writes the program, then `files` one after another a little less than the gap apart, again until a loaded
// machine has kept every step under the gap; the last file's birth, or 0 when it never did.
std::int64_t writeInSteps(const std::string& program, const std::vector<std::string>& files) {
    const auto gap = std::chrono::nanoseconds(kGap).count();
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Without the removal a second attempt would truncate the old file and keep its first
        // birth, leaving the program far from its first step.
        fs::remove(program);
        write(program, kScript);
        std::int64_t before = birthTime(program);
        const std::int64_t first = before;
        bool held = true;
        for (const auto& file : files) {
            // In whole seconds 2 * 7 / 10 is 1, so three files are born about 1, 2 and 3 seconds
            // after the program: each step is under the gap of 2, the whole span over it.
            std::this_thread::sleep_for(kGap * 7 / 10);
            write(file, "step");
            const std::int64_t born = birthTime(file);
            // Once false it stays false, so one late step fails the attempt even when the later
            // ones are in time.
            held = held && born - before < gap;
            before = born;
        }
        // Both halves are needed: no step as long as the gap, and a total longer than it. A single
        // file could not meet both, so callers have to pass at least two.
        if (held && before - first > gap) return before;
        // The next attempt has to give these files a new birth as well, not only the program.
        for (const auto& file : files) fs::remove(file);
    }
    return 0;
}

// Waits until a file written now lies more than the install gap after `mark`.
void waitPast(const std::string& probe, std::int64_t mark) {
    const auto gap = std::chrono::nanoseconds(kGap).count();
    while (true) {
        write(probe, "tick");
        // The probe's own change time is compared, so both sides come from file times and not from
        // a separate clock. With the gap of 2 seconds and a mark at second 10, the loop ends at
        // the first probe stamped later than second 12; a mark of 0 ends it at once.
        if (changeTime(probe) > mark + gap) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    fs::remove(probe);
}

// Births tell files of different phases apart, modification times those of one phase. In the
// Kestrel row the library is a day older than the program and the README 2 seconds newer, and the
// folder goes whole. In the Quarry row one file is 6 seconds newer, past the tolerance of 5, so
// the folder is only offered and that file is named as the user's.
std::vector<Case> homes() {
    // Copied into the hooks that use it, since they run after this function has returned.
    const auto atHome = [](const std::string& home, const std::string& relative) { return home + "/" + relative; };
    return {
        {.name = "Blender, with a scene and ideas saved beside the program",
         .install = {{"Blender/lib/libcycles.so", "lib"}, {"Blender/blender", kScript}},
         .later = {{"Blender/my-scene.blend", "scene"}, {"Blender/ideas.txt", "ideas"}},
         .entries = {{"blender", "Blender", "Blender/blender"}},
         .uninstall = "blender",
         .trashed = {"Blender/blender"},
         .kept = {"Blender/my-scene.blend", "Blender/ideas.txt", "Blender/lib/libcycles.so"},
         .offered = "Blender",
         .offeredUserFiles = 2},
        {.name = "Godot, with a game project in its folder",
         .install = {{"Godot/Godot_v4.2-stable_linux.x86_64", kScript}},
         .later = {{"Godot/Dodge/project.godot", "[application]"},
                   {"Godot/Dodge/player.gd", "extends Area2D"},
                   {"Godot/Dodge/sprite.png", "png"}},
         .entries = {{"godot", "Godot Engine", "Godot/Godot_v4.2-stable_linux.x86_64"}},
         .uninstall = "godot",
         .trashed = {"Godot/Godot_v4.2-stable_linux.x86_64"},
         .kept = {"Godot/Dodge/project.godot", "Godot/Dodge/player.gd", "Godot/Dodge/sprite.png"},
         .offered = "Godot",
         .offeredUserFiles = 3},
        {.name = "Notes, a folder of the user's that a program was dropped into",
         .before = {{"Notes/diary.md", "dear diary"}},
         .install = {{"Notes/share/notes.svg", "svg"}, {"Notes/bin/notes", kScript}},
         .entries = {{"notes", "Notes", "Notes/bin/notes"}},
         .uninstall = "notes",
         .trashed = {"Notes/bin/notes"},
         .kept = {"Notes/diary.md", "Notes/share/notes.svg"},
         .offered = "Notes",
         .offeredUserFiles = 1},
        {.name = "an editor whose id names a folder further up",
         .before = {{"code/scripts/backup.py", "print()"}, {"code/notes.txt", "todo"}},
         .install = {{"code/VSCode-linux-x64/resources/app.asar", "asar"}, {"code/VSCode-linux-x64/bin/code", kScript}},
         .entries = {{"code", "Visual Studio Code", "code/VSCode-linux-x64/bin/code"}},
         .uninstall = "code",
         .trashed = {"code/VSCode-linux-x64/bin/code"},
         .kept = {"code/scripts/backup.py", "code/notes.txt", "code/VSCode-linux-x64/resources/app.asar"}},
        {.name = "a game whose folder holds a second game and its save",
         .install = {{"GOG Games/Celeste/game/Celeste.bin", "bin"},
                     {"GOG Games/Celeste/Farewell/farewell", kScript},
                     {"GOG Games/Celeste/celeste", kScript}},
         .later = {{"GOG Games/Celeste/Farewell/saves/slot1.sav", "save"}},
         .entries = {{"celeste", "Celeste", "GOG Games/Celeste/celeste"},
                     {"farewell", "Farewell", "GOG Games/Celeste/Farewell/farewell"}},
         .uninstall = "celeste",
         .trashed = {"GOG Games/Celeste/celeste"},
         .kept = {"GOG Games/Celeste/game/Celeste.bin", "GOG Games/Celeste/Farewell/farewell",
                  "GOG Games/Celeste/Farewell/saves/slot1.sav"},
         .offered = "GOG Games/Celeste",
         .offeredUserFiles = 1,
         .offeredOthers = {"Farewell/farewell"}},
        {.name = "a game folder another entry reaches through a link",
         .install = {{"Games/Doom/doom2", kScript}, {"Games/Doom/doom", kScript}},
         .links = {{"g", "Games"}},
         .entries = {{"doom", "Doom", "Games/Doom/doom"}, {"doom2", "Doom II", "g/Doom/doom2"}},
         .uninstall = "doom",
         .trashed = {"Games/Doom/doom"},
         .kept = {"Games/Doom/doom2", ".local/share/applications/doom2.desktop"},
         .offered = "Games/Doom",
         .offeredOthers = {"doom2"}},
        {.name = "a folder that is only the program's install goes whole",
         .install = {{"Lantern-Viewer-2.1/lib/liblantern.so", "lib"}, {"Lantern-Viewer-2.1/lantern", kScript}},
         .entries = {{"lantern", "Lantern Viewer", "Lantern-Viewer-2.1/lantern"}},
         .uninstall = "lantern",
         .trashed = {"Lantern-Viewer-2.1"},
         .kept = {}},
        {.name = "a repository and a report added to the folder after the listing",
         .install = {{"Tool-1.0/data/tool.dat", "data"}, {"Tool-1.0/tool", kScript}},
         .entries = {{"tool", "Tool", "Tool-1.0/tool"}},
         .uninstall = "tool",
         .afterListing =
             [](const std::string& home) {
                 // The folder Tool-1.0 is planned as a whole. These two additions make it differ
                 // from what was listed, so nothing in it may go, not even the program, and the
                 // launcher stays too.
                 write(home + "/Tool-1.0/.git/HEAD", "ref: refs/heads/main\n");
                 write(home + "/Tool-1.0/report.odt", "report");
             },
         .kept = {"Tool-1.0/tool", "Tool-1.0/.git/HEAD", "Tool-1.0/report.odt",
                  ".local/share/applications/tool.desktop"},
         .changed = {"Tool-1.0"},
         .entryKept = true},
        {.name = "a folder of the user's moved into a leftover's place after the listing",
         .install = {{"Applications/Pebble.AppImage", kElf}},
         .later = {{".config/pebble.app/settings.ini", "x=1"}, {"Documents/mine/letter.odt", "dear"}},
         .entries = {{"pebble.app", "Pebble", "Applications/Pebble.AppImage"}},
         .uninstall = "pebble.app",
         .afterListing =
             [](const std::string& home) {
                 // The settings folder has to leave first, as a rename onto a folder with files in
                 // it fails. Afterwards the planned path leads to a different folder, which must
                 // be kept while the program still goes.
                 fs::rename(home + "/.config/pebble.app", home + "/pebble-settings");
                 fs::rename(home + "/Documents/mine", home + "/.config/pebble.app");
             },
         .trashed = {"Applications/Pebble.AppImage"},
         .kept = {".config/pebble.app/letter.odt", "pebble-settings/settings.ini"},
         .changed = {".config/pebble.app"}},
        // ext4 gives what is made right after a deletion the old inode number back.
        {.name = "the application's data folder deleted and made again for the user's own file",
         .install = {{"Applications/Quire.AppImage", kElf}},
         .later = {{".local/share/quire/library.db", "library"}},
         .entries = {{"quire", "Quire", "Applications/Quire.AppImage"}},
         .uninstall = "quire",
         .afterListing =
             [](const std::string& home) {
                 const std::string folder = home + "/.local/share/quire";
                 // The path is the same as in the plan and the inode number may be too, so neither
                 // is enough to show that the folder now holds the user's file.
                 testing::remakeInPlace(folder, [&] { write(folder + "/mine.txt", "the user's"); });
             },
         .trashed = {"Applications/Quire.AppImage"},
         .kept = {".local/share/quire/mine.txt"},
         .changed = {".local/share/quire"}},
        {.name = "the user's own script written where the listed program was",
         .install = {{"bin/tool", kScript}},
         .entries = {{"tool", "Tool", "bin/tool"}},
         .uninstall = "tool",
         .afterListing =
             [](const std::string& home) {
                 const std::string script = home + "/bin/tool";
                 // The new script stands at the planned path, perhaps on the old inode number. As
                 // the program is then skipped, its desktop entry has to stay as well.
                 testing::remakeInPlace(script, [&] { write(script, "#!/bin/sh\necho mine\n"); });
             },
         .kept = {"bin/tool", ".local/share/applications/tool.desktop"},
         .changed = {"bin/tool"},
         .entryKept = true},
        {.name = "a file of the user's added to the application's settings after the listing",
         .install = {{"Applications/Marker.AppImage", kElf}},
         .later = {{".config/marker/settings.ini", "x=1"}},
         .entries = {{"marker", "Marker", "Applications/Marker.AppImage"}},
         .uninstall = "marker",
         .afterListing =
             [](const std::string& home) { write(home + "/.config/marker/mine.txt", "the user's"); },
         .trashed = {"Applications/Marker.AppImage"},
         .kept = {".config/marker/settings.ini", ".config/marker/mine.txt"},
         .changed = {".config/marker"}},
        {.name = "configuration kept in the home folder itself",
         .install = {{"Applications/Zotero.AppImage", kElf}},
         .later = {{"Zotero/zotero.sqlite", "library"}},
         .entries = {{"zotero", "Zotero", "Applications/Zotero.AppImage"}},
         .uninstall = "zotero",
         .configure = [](AppInventory& inventory, const std::string& home) { inventory.xdg.config = home; },
         .trashed = {"Applications/Zotero.AppImage"},
         .kept = {"Zotero/zotero.sqlite"}},
        {.name = "caches kept in the documents folder",
         .install = {{"Applications/Thesis.AppImage", kElf}},
         .later = {{"Documents/thesis/chapter1.odt", "chapter"}, {".config/thesis/settings", "s"}},
         .entries = {{"thesis", "Thesis", "Applications/Thesis.AppImage"}},
         .uninstall = "thesis",
         .configure = [atHome](AppInventory& inventory,
                               const std::string& home) { inventory.xdg.cache = atHome(home, "Documents"); },
         .trashed = {"Applications/Thesis.AppImage", ".config/thesis"},
         .kept = {"Documents/thesis/chapter1.odt"}},
        {.name = "the application's own startup entries",
         .install = {{"Applications/TidyUp.AppImage", kElf}},
         .later = {{".config/autostart/tidy-login.desktop", "[Desktop Entry]\nType=Application\nName=Tidy at "
                                                             "log-in\nExec=HOME/Applications/TidyUp.AppImage --tray\n"},
                   {".config/autostart/other.desktop",
                    "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true\n"}},
         .entries = {{"tidyup", "TidyUp", "Applications/TidyUp.AppImage"}},
         .uninstall = "tidyup",
         .trashed = {"Applications/TidyUp.AppImage", ".config/autostart/tidy-login.desktop"},
         .kept = {".config/autostart/other.desktop"}},
        {.name = "a user unit that runs the application's program",
         .install = {{".local/bin/tidyd", kScript}},
         .later = {{".config/systemd/user/tidyd.service",
                    "[Unit]\nDescription=Tidy daemon\n[Service]\nExecStart=%h/.local/bin/tidyd\n"}},
         .links = {{".config/systemd/user/default.target.wants/tidyd.service", "../tidyd.service"}},
         .entries = {{"tidyd", "Tidy Daemon", ".local/bin/tidyd"}},
         .uninstall = "tidyd",
         .trashed = {".local/bin/tidyd", ".config/systemd/user/tidyd.service",
                     ".config/systemd/user/default.target.wants/tidyd.service"}},
        {.name = "an archive unpacked with its own old dates goes whole",
         .install = {{"Kestrel-3.0/lib/libkestrel.so", "lib"}, {"Kestrel-3.0/README", "read me"},
                     {"Kestrel-3.0/kestrel", kScript}},
         .modified = {{"Kestrel-3.0/lib/libkestrel.so", -401 * kDay},
                      {"Kestrel-3.0/kestrel", -400 * kDay},
                      {"Kestrel-3.0/README", -400 * kDay + std::chrono::seconds{2}}},
         .entries = {{"kestrel", "Kestrel", "Kestrel-3.0/kestrel"}},
         .uninstall = "kestrel",
         .trashed = {"Kestrel-3.0"}},
        {.name = "a folder restored whole from a backup, the layouts saved after the program's install",
         .install = {{"Apps/Scribus/share/scribus.png", "png"}, {"Apps/Scribus/scribus", kScript},
                     {"Apps/Scribus/my-layouts/poster.sla", "<SCRIBUSUTF8NEW/>"},
                     {"Apps/Scribus/my-layouts/flyer.sla", "<SCRIBUSUTF8NEW/>"}},
         .modified = {{"Apps/Scribus/share/scribus.png", -400 * kDay},
                      {"Apps/Scribus/scribus", -400 * kDay},
                      {"Apps/Scribus/my-layouts/poster.sla", -30 * kDay},
                      {"Apps/Scribus/my-layouts/flyer.sla", -2 * kDay}},
         .entries = {{"scribus", "Scribus", "Apps/Scribus/scribus"}},
         .uninstall = "scribus",
         .trashed = {"Apps/Scribus/scribus"},
         .kept = {"Apps/Scribus/my-layouts/poster.sla", "Apps/Scribus/my-layouts/flyer.sla"},
         .offered = "Apps/Scribus",
         .offeredUserFiles = 2,
         .offeredNamed = {"my-layouts/flyer.sla", "my-layouts/poster.sla"}},
        {.name = "a layout saved later, then the folder repaired with chown -R",
         .install = {{"Apps/Scribus/share/scribus.png", "png"}, {"Apps/Scribus/scribus", kScript}},
         .later = {{"Apps/Scribus/my-layouts/menu.sla", "<SCRIBUSUTF8NEW/>"}},
         .modified = {{"Apps/Scribus/share/scribus.png", -400 * kDay}, {"Apps/Scribus/scribus", -400 * kDay}},
         .repaired = {"Apps/Scribus"},
         .entries = {{"scribus", "Scribus", "Apps/Scribus/scribus"}},
         .uninstall = "scribus",
         .trashed = {"Apps/Scribus/scribus"},
         .kept = {"Apps/Scribus/my-layouts/menu.sla"},
         .offered = "Apps/Scribus",
         .offeredUserFiles = 1,
         .offeredNamed = {"my-layouts/menu.sla"}},
        // Born within the install's minute, so only its modification time, newer than the program's, tells.
        {.name = "a layout saved 40 seconds after the unpack",
         .install = {{"Apps/Scribus/share/scribus.png", "png"}, {"Apps/Scribus/scribus", kScript},
                     {"Apps/Scribus/card.sla", "<SCRIBUSUTF8NEW/>"}},
         .modified = {{"Apps/Scribus/share/scribus.png", -400 * kDay},
                      {"Apps/Scribus/scribus", -400 * kDay},
                      {"Apps/Scribus/card.sla", std::chrono::seconds{40}}},
         .entries = {{"scribus", "Scribus", "Apps/Scribus/scribus"}},
         .uninstall = "scribus",
         .trashed = {"Apps/Scribus/scribus"},
         .kept = {"Apps/Scribus/card.sla"},
         .offered = "Apps/Scribus",
         .offeredUserFiles = 1,
         .offeredNamed = {"card.sla"}},
        {.name = "a second game whose launcher only names its folder inside a shell command",
         .install = {{"Games/lib/common/GameA/data.pak", "pak"}, {"Games/lib/common/GameA/GameB/gameb", kScript},
                     {"Games/lib/common/GameA/gamea", kScript}},
         .entries = {{"gamea", "Game A", "Games/lib/common/GameA/gamea"}},
         .rawEntries = {{"gameb", "[Desktop Entry]\nType=Application\nName=Game B\n"
                                  "Exec=env SDL_VIDEODRIVER=x11 sh -c \"cd 'HOME/Games/lib/common/GameA/GameB' && "
                                  "./gameb\"\n"}},
         .uninstall = "gamea",
         .trashed = {"Games/lib/common/GameA/gamea"},
         .kept = {"Games/lib/common/GameA/GameB/gameb", "Games/lib/common/GameA/data.pak",
                  ".local/share/applications/gameb.desktop"},
         .offered = "Games/lib/common/GameA",
         .offeredOthers = {"GameB", "GameB/gameb"}},
        {.name = "a file system mounted inside the program's folder",
         .install = {{"Apps/Tool3/data/.keep", ""}, {"Apps/Tool3/tool3", kScript}},
         .mounts = {"Apps/Tool3/data"},
         .entries = {{"tool3", "Tool3", "Apps/Tool3/tool3"}},
         .uninstall = "tool3",
         .trashed = {"Apps/Tool3/tool3"},
         .kept = {"Apps/Tool3/data/on-the-mount.db"},
         .offered = "Apps/Tool3",
         .offeredMounts = {"data"}},
        {.name = "a data home the user sees, holding a library and a vault",
         .install = {{"Applications/Zotero.AppImage", kElf}},
         .later = {{"Dropbox/Zotero/zotero.sqlite", "library"},
                   {"Dropbox/Zotero/storage/ABCD1234/paper.pdf", "%PDF"},
                   {"Dropbox/Obsidian/vault/todo.md", "- [ ] read"}},
         .entries = {{"zotero", "Zotero", "Applications/Zotero.AppImage"}},
         .uninstall = "zotero",
         .configure = [atHome](AppInventory& inventory,
                               const std::string& home) { inventory.xdg.data = atHome(home, "Dropbox"); },
         .trashed = {"Applications/Zotero.AppImage"},
         .kept = {"Dropbox/Zotero/zotero.sqlite", "Dropbox/Obsidian/vault/todo.md"},
         .offered = "Dropbox/Zotero",
         .offeredUserFiles = 2,
         .offeredNamed = {"storage/ABCD1234/paper.pdf", "zotero.sqlite"}},
        // The two clocks' bounds: 5 seconds for modification times, steps of one gap for births, links
        // exempt from the first.
        {.name = "a fresh install with one file modified 6 seconds after the program",
         .install = {{"Quarry-1.0/lib/libquarry.so", "lib"}, {"Quarry-1.0/quarry", kScript}},
         .modifiedAfter = {{"Quarry-1.0/lib/libquarry.so", "Quarry-1.0/quarry", std::chrono::seconds{6}}},
         .entries = {{"quarry", "Quarry", "Quarry-1.0/quarry"}},
         .uninstall = "quarry",
         .trashed = {"Quarry-1.0/quarry"},
         .kept = {"Quarry-1.0/lib/libquarry.so"},
         .offered = "Quarry-1.0",
         .offeredUserFiles = 1,
         .offeredNamed = {"lib/libquarry.so"}},
        {.name = "an install whose files came in steps just under the gap, over more than one gap, goes whole",
         .steps = {"Steppe-2/data/a.pak", "Steppe-2/data/b.pak", "Steppe-2/data/c.pak"},
         .stepsProgram = "Steppe-2/steppe",
         .entries = {{"steppe", "Steppe", "Steppe-2/steppe"}},
         .uninstall = "steppe",
         .trashed = {"Steppe-2"}},
        {.name = "a link of the install made with another time goes whole with it",
         .install = {{"Linky-3/lib/liblinky.so.1", "lib"}, {"Linky-3/linky", kScript}},
         .modifiedAfter = {{"Linky-3/lib/liblinky.so", "Linky-3/linky", kDay}},
         .installLinks = {{"Linky-3/lib/liblinky.so", "liblinky.so.1"}},
         .entries = {{"linky", "Linky", "Linky-3/linky"}},
         .uninstall = "linky",
         .trashed = {"Linky-3"}},
        {.name = "the maker's uninstaller inside the program's folder",
         .install = {{"Apps/Krita/uninstall-krita.sh", kScript}, {"Apps/Krita/krita", kScript}},
         .entries = {{"krita", "Krita", "Apps/Krita/krita"}},
         .rawEntries = {{"krita-uninstall", "[Desktop Entry]\nType=Application\nName=Uninstall Krita\n"
                                            "Exec=HOME/Apps/Krita/uninstall-krita.sh\n"}},
         .uninstall = "krita",
         .trashed = {"Apps/Krita"},
         .vendorUninstaller = ".local/share/applications/krita-uninstall.desktop"},
    };
}

// The homes are built together first, in phases with waits between them, and then each is checked
// on its own from listing to Trash; building row by row would repeat the waits each time. The
// phases must keep their order: files before the install, the install with its links and steps,
// files after it, and only then the shifted times, which another write to the same file would
// reset.
TEST(UninstallHomesTest, OnlyWhatIsProvablyTheApplicationsGoesAndWhatChangedStays) {
    auto cases = homes();
    std::vector<std::unique_ptr<TempDir>> roots;
    // Held until the test ends, so each home outlasts both the shared building phases and its own
    // check.
    for (std::size_t i = 0; i < cases.size(); ++i) roots.push_back(std::make_unique<TempDir>());
    // Links resolved: the folder that goes whole is named by its real path.
    const auto home = [&](std::size_t i) { return fs::canonical(roots[i]->path()).string() + "/home"; };
    // The member pointer picks which of a row's three lists is written. The result is the latest
    // change time over all rows, or 0 when no row has such files, and serves as the mark for
    // waitPast.
    const auto writeAll = [&](Files Case::*files) {
        std::int64_t last = 0;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            for (const auto& [relative, content] : cases[i].*files) {
                std::string text = content;
                // The home's real path is known only here, so a launcher's text gets it now. One
                // HOME/ is replaced per text.
                if (const auto at = text.find("HOME/"); at != std::string::npos) text.replace(at, 4, home(i));
                last = std::max(last, changeTime(write(home(i) + "/" + relative, text)));
            }
        }
        return last;
    };
    // The user's files before the install, the install, the user's files after it: each a gap apart.
    const std::string probe = *roots[0] / "probe";
    // The argument is evaluated first, so the files are written before the wait begins. The probe
    // lies beside the first home and not in it, which keeps it out of that row's files.
    waitPast(probe, writeAll(&Case::before));
    // Raised below by the links and the steps, which belong to the install too: the wait after it
    // has to count from the last of them.
    std::int64_t installed = writeAll(&Case::install);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        for (const auto& [link, target] : cases[i].installLinks) {
            fs::create_symlink(target, home(i) + "/" + link);
            installed = std::max(installed, changeTime(home(i) + "/" + link));
        }
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].steps.empty()) continue;
        // The program first, then each step.
        std::vector<std::string> files;
        for (const auto& step : cases[i].steps) files.push_back(home(i) + "/" + step);
        const std::string program = home(i) + "/" + cases[i].stepsProgram;
        const std::int64_t last = writeInSteps(program, files);
        // 0 means that the machine was too slow to build what the row describes, so going on would
        // test something else.
        ASSERT_NE(last, 0) << cases[i].name << ": the steps never stayed under the gap";
        installed = std::max(installed, last);
        struct stat status {};
        ASSERT_EQ(::lstat(program.c_str(), &status), 0);
        // With modification times equal to the program's, what remains to be judged is the births,
        // spread over about 3 seconds.
        for (const auto& file : files)
            setModified(file, std::chrono::seconds{status.st_mtim.tv_sec} + std::chrono::nanoseconds{status.st_mtim.tv_nsec});
    }
    waitPast(probe, installed);
    writeAll(&Case::later);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The offset counts from the file's own time: -400 days is 34,560,000 seconds back. In the
        // card.sla row the layout moves 40 seconds forward while its program moves 400 days back.
        for (const auto& [relative, offset] : cases[i].modified) {
            const std::string path = home(i) + "/" + relative;
            struct stat status {};
            ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
            setModified(path, std::chrono::seconds{status.st_mtim.tv_sec} +
                                  std::chrono::nanoseconds{status.st_mtim.tv_nsec} + offset);
        }
        // Here the offset counts from the other file, so the distance is exact however long the
        // writing took: 6 seconds for libquarry.so, one day for liblinky.so, a link whose own time
        // is set.
        for (const auto& [relative, reference, offset] : cases[i].modifiedAfter) {
            struct stat status {};
            const std::string path = home(i) + "/" + reference;
            ASSERT_EQ(::lstat(path.c_str(), &status), 0) << path;
            setModified(home(i) + "/" + relative, std::chrono::seconds{status.st_mtim.tv_sec} +
                                                      std::chrono::nanoseconds{status.st_mtim.tv_nsec} + offset);
        }
        for (const auto& folder : cases[i].repaired) {
            for (const auto& file : fs::recursive_directory_iterator(home(i) + "/" + folder)) {
                struct stat status {};
                ASSERT_EQ(::lstat(file.path().c_str(), &status), 0);
                // Giving a file the mode it already has moves only its change time; the mask drops
                // the file type bits that st_mode also carries. Program and layout now have change
                // times close together, so the births have to tell them apart.
                ASSERT_EQ(::chmod(file.path().c_str(), status.st_mode & 07777), 0);
            }
        }
    }

    // One home's failure does not hide the next one's.
    const auto check = [&](std::size_t i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string h = home(i);
        const std::string data = h + "/.local/share";
        // The target is stored as written and resolves from the link's own folder:
        // ../tidyd.service inside default.target.wants leads to the unit one level up.
        for (const auto& [link, target] : c.links) {
            fs::create_directories(fs::path(h + "/" + link).parent_path());
            fs::create_symlink(target, h + "/" + link);
        }
        // The path is quoted because folders such as GOG Games contain a space, which would
        // otherwise end the program's name in Exec.
        for (const auto& [id, name, program] : c.entries)
            write(data + "/applications/" + id + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=\"" + h + "/" + program + "\"\n");
        for (const auto& [id, text] : c.rawEntries) write(data + "/applications/" + id + ".desktop", withHome(text, h));

        DesktopApplications desktop{h, data, {}, {}, {}};
        // Set before the inventory is built from it, because the waits above were measured against
        // this gap and not against a minute.
        desktop.installGap = kGap;
        AppInventory inventory(h, std::vector<std::string>{}, desktop);
        // Comes after construction and before the listing, so that the changed folders take part
        // in it.
        if (c.configure) c.configure(inventory, h);
        const auto apps = inventory.applications(true);
        const auto app = std::ranges::find(apps, c.uninstall, &InstalledApp::bundleIdentifier);
        // Guards the uses of app below from the end iterator. A failed assertion here leaves this
        // row's check and not the whole test.
        ASSERT_NE(app, apps.end());
        // The other applications go in as well: rows such as Celeste expect a second program in
        // the folder to be named.
        const auto leftovers = inventory.leftovers(*app, apps);

        // The program folder not taken, or what lies among the user's own folders, is offered unticked,
        // saying what in it is the user's.
        if (c.offered.empty()) {
            // Applies to folders that go whole and also to programs in shared places such as
            // bin/tool.
            EXPECT_EQ(std::ranges::find(leftovers, Leftover::Kind::programFolder, &Leftover::kind), leftovers.end());
        } else {
            // Searched by path and not by kind, because in the Dropbox row a data leftover is
            // offered instead of a program folder.
            const auto offered = std::ranges::find(leftovers, h + "/" + c.offered, &Leftover::path);
            ASSERT_NE(offered, leftovers.end());
            EXPECT_EQ(offered->match, Leftover::Match::possible);
            EXPECT_EQ(offered->userFileCount, c.offeredUserFiles);
            // Rows that leave the names out still have the number of files checked above.
            if (!c.offeredNamed.empty()) {
                EXPECT_EQ(offered->userFiles, c.offeredNamed);
            }
            EXPECT_EQ(offered->otherPrograms, c.offeredOthers);
            EXPECT_EQ(offered->mountPoints, c.offeredMounts);
        }
        // A missing result becomes an empty string, so one comparison serves the row that expects
        // an uninstaller and the rows that must have none.
        const auto vendor = VendorUninstaller::standard({data + "/applications"}).find(*app);
        EXPECT_EQ(vendor.value_or(""), c.vendorUninstaller.empty() ? "" : h + "/" + c.vendorUninstaller);

        const auto unticked = AppInventoryRules::possibleMatchPaths(leftovers);
        // Possible matches are handed over as the unticked paths, as if the user had accepted the
        // defaults, so what is merely offered has to stay on the disk.
        const auto plan = UninstallPlanner::plan({{*app, leftovers}},
                                                 std::unordered_set<std::string>(unticked.begin(), unticked.end()), {});
        // Has to come between the plan and the run: earlier, the change would be part of the
        // listing; later, the executor would have finished without meeting it.
        if (c.afterListing) c.afterListing(h);

        auto stops = std::make_shared<StopRecorder>();
        stops->unitFile = h + "/.config/systemd/user/tidyd.service";
        // The Trash uses .local/share even in the row that points the inventory's data folder to
        // Dropbox, so each row looks in the same place afterwards.
        const CleanupExecutor executor{h, nullptr, std::make_shared<FreedesktopTrash>(data, ::geteuid()), false, {},
                                       stops};
        const auto result = executor.run(plan.items, {});

        const auto trashed = testing::trashedPaths(data);
        std::vector<std::string> gone = c.trashed;
        // A launcher goes with its program, so it is added here instead of being repeated in the
        // rows.
        if (!c.entryKept) gone.push_back(".local/share/applications/" + c.uninstall + ".desktop");
        std::set<std::string> expected;
        for (const auto& path : gone) {
            expected.insert(h + "/" + path);
            // The path's own status is asked for, without following links. The unit's link would
            // dangle once the unit is gone, and a plain exists would call it missing even if it
            // had stayed.
            EXPECT_FALSE(fs::exists(fs::symlink_status(h + "/" + path))) << path;
        }
        // Equality catches both a path that should have gone and did not and one that went without
        // being expected.
        EXPECT_EQ(trashed, expected);
        for (const auto& stays : c.kept) EXPECT_TRUE(fs::exists(h + "/" + stays)) << stays;
        std::vector<std::string> changed;
        for (const auto& skip : result.skipped) {
            // Cuts off the home and the slash after it, which gives the form the rows use. Items
            // skipped for other reasons are left out here but still count in the sum below.
            if (skip.reason == "changed") changed.push_back(skip.path.substr(h.size() + 1));
        }
        EXPECT_EQ(changed, c.changed);
        // What was planned either went or was kept with a word; the two add up to the plan. A launcher or a
        // unit's link goes as a part of its program or unit and is not counted on its own.
        std::int64_t partsGone = 0;
        for (const auto& path : gone) {
            // A path that is not an item of the plan is passed over, so the count holds only
            // planned items that went without being counted themselves.
            const auto item = std::ranges::find(plan.items, h + "/" + path, &CleanupItem::path);
            if (item != plan.items.end() && !item->counted) ++partsGone;
        }
        // In the Tidy Daemon row four paths go: the program and the unit are counted, the unit's
        // link and the launcher are parts. With nothing skipped, 2 + 2 + 0 equals the 4 planned.
        EXPECT_EQ(result.removedItems + partsGone + static_cast<std::int64_t>(result.skipped.size()),
                  static_cast<std::int64_t>(plan.items.size()));
        // Without the skipped items the sum must equal the number of paths expected to go, so a
        // removal that is reported but did not happen shows up.
        EXPECT_EQ(result.removedItems + partsGone, static_cast<std::int64_t>(gone.size()));
        if (c.uninstall == "tidyd") {
            // Exactly one command, given while the unit's file was still in place: the stop has to
            // come before the move to the Trash.
            EXPECT_EQ(stops->calls, std::vector<std::string>{"/usr/bin/systemctl --user stop -- tidyd.service"});
            EXPECT_TRUE(stops->fileWasThere);
        } else {
            EXPECT_TRUE(stops->calls.empty());
        }
    };
    std::vector<std::string> notRun;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Rows without mounts are checked directly and do not depend on namespaces being
        // available.
        if (cases[i].mounts.empty()) {
            check(i);
            continue;
        }
        // The mounts live in a namespace of their own, and with them the whole listing and removal.
        const auto failed = testing::inPrivateMounts([&]() -> std::int64_t {
            for (const auto& mount : cases[i].mounts) {
                const std::string at = home(i) + "/" + mount;
                // The install has already made this folder, with a .keep file in it, so there is a
                // place to mount on; the mount then hides that file.
                if (::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m") != 0) return -1;
                write(at + "/on-the-mount.db", "rows");
            }
            // The whole check runs in here because on-the-mount.db is visible only inside. The
            // number returned carries the outcome out, 1 standing for a failed expectation.
            check(i);
            return ::testing::Test::HasFailure() ? 1 : 0;
        });
        // No result means that the row could not be run here, not that it failed, so its name is
        // noted and the loop goes on to the next row.
        if (!failed) {
            notRun.push_back(cases[i].name);
            continue;
        }
        EXPECT_EQ(*failed, 0) << cases[i].name;
    }
    // Every other row has run by now; the test as a whole is reported as skipped for the rows that could not.
    if (!notRun.empty()) GTEST_SKIP() << "no mount namespace here for: " << notRun.front();
}

// The application judges folders with the one-minute gap and the five-second tolerance: the table above
// runs with a shorter gap, and birth times cannot be set back to show a minute.
TEST(UninstallHomesTest, TheApplicationJudgesWithAOneMinuteGapAndFiveSecondsOfTolerance) {
    const TempDir root;
    // Built from nothing but the home, so the values checked below are the defaults, without the
    // shorter gap the table sets.
    const AppInventory inventory(root.str());
    // The two checks below read through this, so the test stops here when it is empty.
    ASSERT_TRUE(inventory.desktopEntries);
    EXPECT_EQ(inventory.desktopEntries->installGap, std::chrono::seconds{60});
    EXPECT_EQ(inventory.desktopEntries->modifiedTolerance, std::chrono::seconds{5});
}

} // namespace
} // namespace sorvane
