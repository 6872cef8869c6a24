/*
 * Follows a desktop entry on its way to an application that can be uninstalled: reading the entry,
 * finding the paths it names, choosing what goes with the program, resolving a request and
 * collecting leftovers. Helpers write entries and small programs into temporary folders, and a
 * shared fixture lays out a home with an AppImage, a program in its own folder and a Flatpak,
 * beside system and snap entries. DesktopApplications turns such folders into InstalledApp values,
 * mostly through AppInventory. The tests of leftovers and vendor uninstallers build those values
 * by hand, so that they depend on the search alone.
 */
#include "scanning/DesktopApplications.hpp"

#include <filesystem>
#include <map>
#include <set>
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "scanning/AppInventory.hpp"
#include "scanning/DesktopEntry.hpp"
#include "scanning/EntryPaths.hpp"
#include "scanning/LeftoverSearch.hpp"
#include "scanning/UninstallRequest.hpp"
#include "scanning/VendorUninstaller.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Kind = InstalledApp::Kind;
namespace fs = std::filesystem;

// exec goes in as given, so the caller adds the quotes that a path with spaces needs. extra is
// appended as whole lines and has to bring its own newlines.
std::string entry(std::string_view name, std::string_view exec, std::string_view extra = {}) {
    return "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + std::string(exec) + "\n" +
           std::string(extra);
}

// A shell script, or an ELF file for an AppImage, of about `size` bytes.
std::string program(const TempDir& root, std::string_view relative, std::size_t size = 100) {
    // Programs are recognised by their content, so the first bytes matter. The literal is split
    // after \x7f because the E that follows is a hex digit and would be read as part of the
    // escape. The explicit length of 11 is needed because the text holds a zero byte, at which a
    // plain conversion would stop.
    const std::string head = relative.ends_with(".AppImage") ? std::string("\x7f" "ELF\x02\x01\x01\0AI\x02", 11)
                                                              : std::string("#!/bin/sh\n");
    // The padding of "#" turns the rest of a script into one comment. A size below the length of
    // the head gives the head alone.
    const std::string path = root.write(relative, head + std::string(size > head.size() ? size - head.size() : 0, '#'));
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

TEST(DesktopEntryTest, ReadsTheMainGroupWithLocalesAndExecQuoting) {
    const auto parsed = DesktopEntry::parse("# comment\n[Desktop Entry]\nName=Tool\nName[zh_CN]=工具\n"
                                            "Name[zh]=工\nComment=a\\sb\nExec=\"/opt/My Tool/run\" --x %U "
                                            "\"a \\\"q\\\"\" 100%%\nNoDisplay=true\n[Desktop Action New]\nName=Other\n");
    ASSERT_TRUE(parsed);
    const auto names = parsed->translations("Name");
    EXPECT_EQ(names, (std::map<std::string, std::string>{{"zh", "工"}, {"zh_CN", "工具"}}));
    // Variants run from the most to the least specific: zh_CN finds its own text, while zh_TW has
    // none and falls back to zh.
    EXPECT_EQ(DesktopEntry::translated(names, DesktopEntry::localeVariants("zh_CN.UTF-8")), "工具");
    EXPECT_EQ(DesktopEntry::translated(names, DesktopEntry::localeVariants("zh_TW")), "工");
    EXPECT_EQ(DesktopEntry::translated(names, {}), std::nullopt);
    // The later Name=Other belongs to the action's group and must not replace the main one.
    EXPECT_EQ(parsed->value("Name"), "Tool");
    EXPECT_EQ(parsed->value("Comment"), "a b");
    EXPECT_TRUE(parsed->isTrue("NoDisplay"));
    // The field code %U disappears, "%%" becomes a single percent sign, and a quoted argument
    // keeps its spaces and its inner quotes without the backslashes.
    EXPECT_EQ(parsed->execArguments(), (std::vector<std::string>{"/opt/My Tool/run", "--x", "a \"q\"", "100%"}));
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n"));
    // A quote that is not closed spoils the whole Exec, which then gives no arguments rather than
    // part of a command.
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\nExec=\"open\n")->execArguments().empty());

    EXPECT_EQ(DesktopEntry::localeVariants("sr_RS@latin"),
              (std::vector<std::string>{"sr_RS@latin", "sr_RS", "sr@latin", "sr"}));
    // C stands for no language, so there is nothing to look up and the untranslated text is used.
    EXPECT_TRUE(DesktopEntry::localeVariants("C.UTF-8").empty());
    // A folder below applications becomes part of the id, with a hyphen in place of the slash. A
    // name without the .desktop suffix has no id.
    EXPECT_EQ(DesktopEntry::idFor("kde/app.desktop"), "kde-app");
    EXPECT_FALSE(DesktopEntry::idFor("notes.txt"));
}

// Every path an entry names, wherever launchers put it, so that a folder another entry uses is never taken:
// shells and their flags, quoting, `cd` relative and absolute, Path, env, addresses and store launchers.
TEST(EntryPathsTest, NamesEveryPathOfTheEntry) {
    const TempDir root;
    // Resolved first, so that the comparisons hold even where the temporary folder is itself
    // reached through a link.
    const std::string h = fs::canonical(root.path()).string();
    // These have to exist: a bare word such as game.exe or steam becomes a path when a file of
    // that name is found in the Path folder or on the search path.
    for (const char* file : {"Games/GameA/gamea", "Games/GameA/GameB/gameb", "Games/Wine/Game/game.exe",
                             ".local/bin/steam"})
        program(root, file);
    root.dir("Games/GameA/GameB/Saves");
    // Expected paths are given relative to the home: "." is the home itself, an absolute path is
    // kept, and the rest get the home put in front.
    const auto at = [&](std::initializer_list<const char*> relative) {
        std::set<std::string> paths;
        for (const std::string path : relative) paths.insert(path == "." ? h : path.starts_with('/') ? path : h + "/" + path);
        return paths;
    };
    const std::string gameB = "Games/GameA/GameB";
    // A cd changes the base for the words after it, and its folder is reported as well. In the zsh
    // case, going to ${HOME}/Games/GameA and then to GameB makes ./gameb mean
    // Games/GameA/GameB/gameb. /opt/x is reported too, although that cd would fail where the
    // folder does not exist.
    const std::vector<std::pair<std::string, std::set<std::string>>> cases{
        {"Exec=bash -lc \"cd ~/Games/GameA/GameB && ./gameb\"", at({gameB.c_str(), "Games/GameA/GameB/gameb"})},
        {"Exec=sh -ec \"cd 'HOME/Games/GameA/GameB' && ./gameb\"", at({gameB.c_str(), "Games/GameA/GameB/gameb"})},
        // Launchers start programs in the home folder.
        {"Exec=sh -c \"cd Games/GameA/GameB && exec ./gameb\"", at({gameB.c_str(), "Games/GameA/GameB/gameb"})},
        {"Exec=env SDL_VIDEODRIVER=x11 nohup nice -n 5 bash --login -c \"cd $HOME; cd Games/GameA; ./GameB/gameb -f\"",
         at({".", "Games/GameA", "Games/GameA/GameB/gameb"})},
        {"Exec=zsh -xc \"cd /opt/x || exit 1; cd ${HOME}/Games/GameA && (cd GameB; ./gameb)\"",
         at({"/opt/x", "Games/GameA", gameB.c_str(), "Games/GameA/GameB/gameb"})},
        // Path is where a relative word is, a bare one included where it names something there.
        {"Exec=gameb --data=Saves\nPath=HOME/Games/GameA/GameB",
         at({gameB.c_str(), "Games/GameA/GameB/gameb", "Games/GameA/GameB/Saves"})},
        {"Exec=wine game.exe\nPath=HOME/Games/Wine/Game", at({"Games/Wine/Game", "Games/Wine/Game/game.exe"})},
        // An address is none; a bare program is found on the search path.
        {"Exec=steam steam://rungameid/123", at({".local/bin/steam"})},
        {"Exec=flatpak run --command=tool org.example.Tool https://example.org", at({})},
        {"Exec=env WINEPREFIX=HOME/.wine-gog \"HOME/Games/GameA/gamea\" --data=HOME/Saves/",
         at({".wine-gog", "Games/GameA/gamea", "Saves"})},
        {"Exec=/opt/Tool/../Tool/tool %F\nTryExec=HOME/Apps/Tool/tool\nPath=HOME/Apps/Tool/work/\n"
         "Icon=HOME/Apps/Tool/icon.png",
         at({"/opt/Tool/tool", "Apps/Tool/tool", "Apps/Tool/work", "Apps/Tool/icon.png"})},
        {"Exec=gimp %U\nIcon=gimp", at({})},
    };
    for (const auto& [keys, expected] : cases) {
        std::string text = keys;
        // Replaces the four letters and keeps the slash, then searches on behind the inserted
        // text, so a home that itself contained "HOME/" could not cause an endless loop. "$HOME;"
        // and "${HOME}/" do not contain "HOME/" and reach the parser unchanged, which leaves their
        // expansion to the code under test.
        for (auto found = text.find("HOME/"); found != std::string::npos; found = text.find("HOME/", found + h.size()))
            text.replace(found, 4, h);
        const auto parsed = DesktopEntry::parse("[Desktop Entry]\nType=Application\nName=X\n" + text + "\n");
        ASSERT_TRUE(parsed) << keys;
        const auto paths = entryPaths(*parsed, h, {h + "/.local/bin"});
        EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), expected) << keys;
    }
}

// A launcher that is a script names what it starts in its commands, past comments that would open a
// quote; a program that is not a script names nothing.
TEST(EntryPathsTest, AWrapperScriptNamesWhatItStarts) {
    const TempDir root;
    const std::string h = fs::canonical(root.path()).string();
    program(root, "Games/GameA/GameB/gameb");
    const std::string wrapper = root.write("bin/start-gameb", "#!/bin/bash\n# Don't start it from the desktop's folder.\n"
                                                              "cd \"$HOME/Games/GameA/GameB\" || exit 1\n"
                                                              "exec ./gameb \"$@\" # it's the real one\n");
    // The script's cd moves the base, so ./gameb is resolved inside GameB and not in the home. The
    // arguments "$@" name no path.
    const auto paths = scriptPaths(wrapper, h, h, {});
    EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()),
              (std::set<std::string>{h + "/Games/GameA/GameB", h + "/Games/GameA/GameB/gameb"}));
    // The bytes after the ELF mark would read as a cd command, yet they are not parsed as one. A
    // script that does not exist names nothing and raises no error.
    EXPECT_TRUE(scriptPaths(root.write("bin/tool", std::string("\x7f" "ELF cd /opt/x\n")), h, h, {}).empty());
    EXPECT_TRUE(scriptPaths(h + "/bin/missing", h, h, {}).empty());
}

// A home with one application of each kind, and system folders beside it.
class DesktopApplicationsFixture : public ::testing::Test {
protected:
    // The order of these members matters: root comes first because the others create folders in
    // it, and dataHome comes before userFlatpak, which extends it.
    TempDir root;
    std::string home = root.dir("home");
    std::string dataHome = root.dir("home/.local/share");
    std::string userFlatpak = dataHome + "/flatpak";
    std::string usr = root.dir("usr/share");
    std::string snap = root.dir("snapd/desktop");

    // The search path holds the fixture's usr/bin alone, so "viewer" is found there and
    // "missing-program" cannot turn up on the host.
    DesktopApplications sources() const {
        return {home, dataHome, {usr, userFlatpak + "/exports/share", snap}, {root / "usr/bin"}};
    }

    void SetUp() override {
        const std::string appImage = program(root, "home/Applications/Tool-1.2.AppImage", 5000);
        root.write("home/.local/share/applications/appimagekit-tool.desktop", entry("Tool", appImage + " %U"));

        // The program and its library lie in two folders below Editor, so the application has to
        // be Editor as a whole: 3000 + 7000 bytes, which the size check expects as at least
        // 10,000.
        program(root, "home/.local/opt/Editor/bin/editor", 3000);
        root.file("home/.local/opt/Editor/lib/libeditor.so", 7000);
        root.write("home/.local/share/applications/editor.desktop",
                   entry("Editor", "env GDK_BACKEND=x11 \"" + home + "/.local/opt/Editor/bin/editor\"",
                         "Name[zh_CN]=编辑器\n"));

        root.file("home/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc/files/bin/paint", 9000);
        // Flatpak keeps links inside its own folders. active points to the folder that contains
        // it, a loop for a size walk that follows links, and current leads to files that would be
        // counted twice.
        fs::create_directory_symlink("x86_64/stable/abc", root / "home/.local/share/flatpak/app/org.example.Paint/current");
        fs::create_directory_symlink(".", root / "home/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc/active");
        root.write("home/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop",
                   entry("Paint", "/usr/bin/flatpak run --branch=stable --command=paint org.example.Paint",
                         "X-Flatpak=org.example.Paint\n"));

        program(root, "usr/bin/viewer");
        root.write("usr/share/applications/viewer.desktop", entry("Viewer", "viewer %f"));
        // The user's copy of a system entry wins by its id.
        root.write("usr/share/applications/editor.desktop", entry("System editor", "viewer"));
        root.write("usr/share/applications/hidden.desktop", entry("Hidden", "viewer", "NoDisplay=true\n"));
        // Nothing on the search path has this name, so the entry gives no application. The same is
        // expected of the hidden entry and of the link to a site.
        root.write("usr/share/applications/broken.desktop", entry("Broken", "missing-program"));
        root.write("usr/share/applications/link.desktop",
                   "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
        program(root, "snap/bin/chat");
        root.write("snapd/desktop/applications/chat_chat.desktop", entry("Chat", root / "snap/bin/chat"));
    }
};

TEST_F(DesktopApplicationsFixture, EachEntryBecomesTheApplicationItsKindRemoves) {
    const auto apps = AppInventory(home, std::vector<std::string>{}, sources()).applications(true);
    std::map<std::string, const InstalledApp*> byId;
    for (const auto& app : apps) byId[app.bundleIdentifier] = &app;
    // Of eight distinct ids, five remain: hidden, broken and link drop out, and the system's
    // editor has already given way to the user's entry of the same id.
    ASSERT_EQ(byId.size(), 5u);

    const auto& tool = *byId.at("appimagekit-tool");
    EXPECT_EQ(tool.kind, Kind::appImage);
    // For an AppImage the file itself is what gets removed, and its entry is kept beside it in
    // desktopEntry.
    EXPECT_EQ(tool.path, root / "home/Applications/Tool-1.2.AppImage");
    EXPECT_EQ(tool.desktopEntry, root / "home/.local/share/applications/appimagekit-tool.desktop");
    EXPECT_GE(tool.size.bytes, 5000);

    const auto& editor = *byId.at("editor");
    EXPECT_EQ(editor.kind, Kind::homeProgram);
    EXPECT_EQ(editor.path, root / "home/.local/opt/Editor");
    // Leftovers are matched by the untranslated name; the translation is kept for the screens.
    EXPECT_EQ(editor.name, "Editor");
    EXPECT_EQ(editor.displayName(DesktopEntry::localeVariants("zh_CN")), "编辑器");
    EXPECT_EQ(editor.displayName({"en_US", "en"}), "Editor");
    EXPECT_GE(editor.size.bytes, 10000);

    const auto& paint = *byId.at("org.example.Paint");
    EXPECT_EQ(paint.kind, Kind::flatpak);
    // The whole application folder, not the build that the current link leads to.
    EXPECT_EQ(paint.path, root / "home/.local/share/flatpak/app/org.example.Paint");
    EXPECT_GE(paint.size.bytes, 9000);
    EXPECT_FALSE(paint.lastUsed); // never started since it was installed

    for (const std::string id : {"viewer", "chat_chat"}) {
        EXPECT_EQ(byId.at(id)->kind, Kind::system) << id;
        EXPECT_TRUE(byId.at(id)->isProtected()) << id;
        EXPECT_EQ(byId.at(id)->size, ByteCount::zero) << id;
    }
    EXPECT_FALSE(tool.isProtected());
}

// "Last used" is the access time of what an entry really starts: a wrapper's is shared with every entry
// that uses it, and this program's own helper switch reads pkexec.
TEST_F(DesktopApplicationsFixture, LastUsedIsTheWrappedProgramsNeverTheWrappers) {
    // Sets the access time alone; UTIME_OMIT leaves the modification time as it was.
    const auto setAccessed = [](const std::string& path, std::time_t when) {
        const struct timespec times[2] = {{when, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    };
    const std::string script = program(root, "home/scripts/game.sh");
    // The wrappers get the latest time of all, so a result taken from one by mistake would stand
    // out. The targets get three different times, which shows which of them was read.
    for (const char* wrapper : {"pkexec", "env", "sh", "python3", "flatpak"}) {
        setAccessed(program(root, std::string("usr/bin/") + wrapper), 2'000'000'000);
    }
    setAccessed(root / "usr/bin/viewer", 1'000'000'000);
    setAccessed(script, 1'100'000'000);
    setAccessed(root / "home/.local/share/flatpak/app/org.example.Paint/x86_64/stable/abc/files/bin/paint",
                1'200'000'000);
    const auto at = [](std::time_t when) { return std::optional(std::chrono::system_clock::from_time_t(when)); };
    // A command behind "sh -c" is followed when it is one plain program: "exec viewer --fresh"
    // gives the viewer's time, while a list joined by && or a pattern such as *.png gives none.
    // "python3 -m" names a module rather than a file, "flatpak run" without --command does not say
    // which program starts, and pkexec alone starts nothing, so these have no date either.
    const std::vector<std::pair<std::string, std::optional<InstalledApp::Date>>> cases{
        {"viewer %f", at(1'000'000'000)},
        {"pkexec viewer", at(1'000'000'000)},
        {"pkexec --user root env LANG=C viewer %F", at(1'000'000'000)},
        {"env A=1 viewer", at(1'000'000'000)},
        {R"(sh -c "exec viewer --fresh")", at(1'000'000'000)},
        {R"(sh -c "cd /tmp && viewer")", std::nullopt},
        {R"(sh -c "viewer *.png")", std::nullopt},
        {"sh " + script, at(1'100'000'000)},
        {"python3 -u " + script, at(1'100'000'000)},
        {"python3 -m game", std::nullopt},
        {"flatpak run --branch=stable --command=paint org.example.Paint", at(1'200'000'000)},
        {"flatpak run org.example.Paint", std::nullopt},
        {"pkexec", std::nullopt},
    };
    const DesktopApplications applications = sources();
    for (const auto& [exec, lastUsed] : cases) {
        SCOPED_TRACE(exec);
        // Each case overwrites the same file, and read() is given it directly, so one entry is
        // examined without listing any folders.
        const std::string file = root.write("usr/share/applications/wrapped.desktop", entry("Wrapped", exec));
        const auto app = applications.read({"wrapped", file}, false);
        ASSERT_TRUE(app);
        EXPECT_EQ(app->lastUsed, lastUsed);
    }
}

TEST_F(DesktopApplicationsFixture, ReportsEveryEntryAsACandidate) {
    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    (void)AppInventory(home, std::vector<std::string>{}, sources())
        .applications(false, [&](std::int64_t done, std::int64_t total) { reports.emplace_back(done, total); });
    // Two of the user's, one Flatpak export, four in the system folder (its editor left out), one snap.
    ASSERT_EQ(reports.size(), 8u);
    // The count reaches its total although three of the candidates give no application: progress
    // counts entries looked at, not applications found.
    EXPECT_EQ(reports.back(), std::make_pair(std::int64_t{8}, std::int64_t{8}));
}

// Each case in a home of its own: the program, what lies around it, and what goes with it.
TEST(RemovalRootTest, TakesOnlyTheProgramsOwnFolderNamedForIt) {
    // The folder taken is the nearest one around the program, with a bin folder passed over, and
    // it has to carry the application's name. "Applications/Tool/bin/tool" leads past bin to Tool,
    // which matches. "Lantern-Viewer-2.1" matches "Lantern Viewer" once hyphens and version are
    // set aside. "projects/mytool/build/mytool" stops at build, which does not match, so the
    // program goes alone.
    const struct {
        std::string program;
        std::string name;
        std::vector<std::string> neighbours;
        std::string root;
    } cases[] = {
        {"Applications/Tool/bin/tool", "Tool", {"Applications/Tool/lib/libtool.so"}, "Applications/Tool"},
        {"opt/foo/foo", "Foo", {}, "opt/foo"},
        {".local/opt/bar/bin/bar", "Bar", {}, ".local/opt/bar"},
        {"tools-1.0/bin/tool", "Tool", {"tools-1.0/README.txt"}, "tools-1.0"},
        {"Lantern-Viewer-2.1/lantern", "Lantern Viewer", {}, "Lantern-Viewer-2.1"},
        // Folders the user keeps other things in, and what lies above them, never go.
        {".local/bin/tool", "Tool", {}, ".local/bin/tool"},
        {"bin/tool", "Tool", {}, "bin/tool"},
        {"Applications/tool", "Tool", {}, "Applications/tool"},
        {"Downloads/tool", "Tool", {"Downloads/report.pdf"}, "Downloads/tool"},
        {"Downloads/tool-linux/tool", "Tool", {}, "Downloads/tool-linux"},
        {"tool", "Tool", {}, "tool"},
        // A folder that does not carry the application's name is someone else's.
        {"go/bin/hugo", "Hugo", {"go/src/example.org/site/main.go", "go/pkg/mod/x"}, "go/bin/hugo"},
        {"stuff/run.sh", "Tool", {}, "stuff/run.sh"},
        // Only the program's own folder, never one further up that its name happens to match.
        {"projects/mytool/build/mytool", "mytool", {"projects/mytool/.git/HEAD", "projects/thesis.tex"},
         "projects/mytool/build/mytool"},
        {"mytool/build/mytool", "mytool", {"mytool/CMakeLists.txt", "mytool/src/main.cpp"}, "mytool/build/mytool"},
        {"code/VSCode-linux-x64/bin/code", "Visual Studio Code", {"code/scripts/backup.py"},
         "code/VSCode-linux-x64/bin/code"},
        {"GOG Games/Alpha/start.sh", "Alpha", {"GOG Games/Alpha/game/data.pak", "GOG Games/saves/alpha.sav"},
         "GOG Games/Alpha"},
    };
    for (const auto& c : cases) {
        TempDir root;
        const std::string home = root.dir("home");
        for (const auto& neighbour : c.neighbours) root.file("home/" + neighbour, 10);
        const InstalledApp app{program(root, "home/" + c.program), c.name, "org.example.Thing", {}, {},
                               Kind::homeProgram};
        // No entry folders and no search path are given, so the choice rests on where the program
        // lies and what the application is called.
        const DesktopApplications desktop{home, home + "/.local/share", {}, {}, {}};
        EXPECT_EQ(desktop.removalRoot(app, {}).path, home + "/" + c.root) << c.program;
    }
}

// Two games in one folder are two applications, each with its own folder; one whose folder holds the
// other's program goes alone.
TEST(RemovalRootTest, TwoApplicationsNeverShareOne) {
    TempDir root;
    const std::string home = root.dir("home");
    const std::string data = root.dir("home/.local/share");
    const std::string alpha = program(root, "home/GOG Games/Alpha/start.sh");
    const std::string beta = program(root, "home/GOG Games/Beta/start.sh");
    const std::string gamma = program(root, "home/Gamma/gamma");
    // Lies inside Gamma, so removing that folder for gamma would take this program with it. gamma
    // is therefore reduced to its own file, while gamma-editor's folder holds nothing of another
    // application and can go as a whole.
    const std::string addOn = program(root, "home/Gamma/addons/gamma-editor/editor");
    for (const auto& [id, name, path] : {std::tuple{"gog_alpha", "Alpha", alpha}, {"gog_beta", "Beta", beta},
                                         {"gamma", "Gamma", gamma}, {"gamma-editor", "Gamma Editor", addOn}}) {
        // The quotes are needed because "GOG Games" contains a space, which would otherwise split
        // the path into two arguments.
        root.write(std::string("home/.local/share/applications/") + id + ".desktop",
                   entry(name, "\"" + path + "\""));
    }
    const auto apps =
        AppInventory(home, std::vector<std::string>{}, DesktopApplications{home, data, {}, {}, {}}).applications(true);
    std::map<std::string, std::string> rootById;
    for (const auto& app : apps) rootById[app.bundleIdentifier] = app.path;
    EXPECT_EQ(rootById, (std::map<std::string, std::string>{{"gog_alpha", home + "/GOG Games/Alpha"},
                                                            {"gog_beta", home + "/GOG Games/Beta"},
                                                            {"gamma", gamma},
                                                            {"gamma-editor", home + "/Gamma/addons/gamma-editor"}}));

    // Through the file manager, a file inside a game's folder names that game alone; a file beside the
    // program that went alone names nothing.
    const auto named = [&](const std::string& path) {
        // No match becomes an empty string, which no application here has as its id.
        const auto found = UninstallRequest::resolve({path}, apps);
        return found.empty() ? std::string() : found.front().bundleIdentifier;
    };
    EXPECT_EQ(named(home + "/GOG Games/Beta/start.sh"), "gog_beta");
    // Lies in the folder around both games but inside neither, so it points to no application.
    EXPECT_EQ(named(home + "/GOG Games/saves"), "");
    EXPECT_EQ(named(home + "/Gamma/readme.txt"), "");
}

// A program folder that is a file system of its own is said to be one; its program goes alone.
TEST(RemovalRootTest, AFolderThatIsAMountPointIsSaidToBeOne) {
    TempDir root;
    const std::string home = root.dir("home");
    const std::string folder = root.dir("home/Apps/Tool4");
    // Mounting happens in a namespace of its own, so the host does not see it. The callback
    // returns a number: 0 for success, -1 if the mount failed, -2 for a wrong removal path or no
    // folder, -3 for wrong mount points. An empty outcome means that no namespace could be made,
    // and the test is skipped.
    const auto outcome = testing::inPrivateMounts([&]() -> std::int64_t {
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return -1;
        // The program is written after the mount, because a file put there earlier would be hidden
        // underneath it.
        const InstalledApp app{program(root, "home/Apps/Tool4/tool4"), "Tool4", "tool4", {}, {}, Kind::homeProgram};
        const auto removal = DesktopApplications{home, home + "/.local/share", {}, {}, {}}.removalRoot(app, {});
        if (removal.path != app.path || !removal.ownFolder) return -2;
        // Mount points are given relative to the folder, so "." says that the folder itself is
        // one.
        return removal.ownFolder->mountPoints == std::vector<std::string>{"."} ? 0 : -3;
    });
    if (!outcome) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(*outcome, 0);
}

// Only a program by its content is an application: the execute bit on a document says nothing.
TEST(ProgramContentTest, AnExecutableDocumentIsNoApplication) {
    TempDir root;
    const std::string home = root.dir("home");
    const std::string data = root.dir("home/.local/share");
    // The first bytes decide and the name does not: "#!" alone is enough for a script, even one
    // called notes.txt, while Fake.AppImage is refused in spite of its suffix. An empty file has
    // nothing to be recognised by.
    const struct {
        std::string file;
        std::string content;
        bool listed;
    } cases[] = {
        {"Documents/thesis.pdf", "%PDF-1.5\n", false},
        {"Documents/notes.txt", "#!", true},
        {"Documents/empty", "", false},
        {"Applications/Tool.AppImage", std::string("\x7f" "ELF\x02", 5), true},
        {"Applications/Fake.AppImage", "MZ not an image", false},
        {"tool/tool", "#!/usr/bin/python3\n", true},
    };
    for (const auto& c : cases) {
        const std::string path = root.write("home/" + c.file, c.content);
        fs::permissions(path, fs::perms::owner_all);
        // The one entry is overwritten for each case, so a listing sees a single candidate and the
        // count is 0 or 1.
        root.write("home/.local/share/applications/app.desktop", entry("App", "\"" + path + "\""));
        const auto apps =
            AppInventory(home, std::vector<std::string>{}, DesktopApplications{home, data, {}, {}, {}}).applications(false);
        EXPECT_EQ(apps.size(), c.listed ? 1u : 0u) << c.file;
    }
}

TEST_F(DesktopApplicationsFixture, RequestsNameAnApplicationByEntryProgramOrPath) {
    const auto apps = AppInventory(home, std::vector<std::string>{}, sources()).applications(false);
    const auto ids = [&](const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& app : UninstallRequest::resolve(paths, apps)) out.push_back(app.bundleIdentifier);
        return out;
    };
    // Six paths lead to three applications. "file-less" matches nothing, and both paths of viewer
    // belong to a system application, which is left out. The others name an application by its
    // program, its exported entry or its own file, and the answer keeps the order in which the
    // paths were given.
    EXPECT_EQ(ids({"file-less", root / "home/.local/opt/Editor/bin/editor", root / "usr/bin/viewer",
                   root / "home/.local/share/flatpak/exports/share/applications/org.example.Paint.desktop",
                   root / "home/Applications/Tool-1.2.AppImage", root / "usr/share/applications/viewer.desktop"}),
              (std::vector<std::string>{"editor", "org.example.Paint", "appimagekit-tool"}));
}

TEST(LinuxLeftoversTest, MatchesTheXdgFoldersByIdLastWordAndNameAndLeavesSiblingsAlone) {
    TempDir home;
    for (const std::string entry : {
             ".config/org.example.Paint/settings.ini",
             ".config/paint/a",
             ".config/Paint Studio/a",
             ".cache/org.example.Paint/blob",
             ".cache/org.example.Paint.Pro/blob",
             ".local/share/org.example.paint.extra/x",
             ".local/state/paint/log",
             ".var/app/org.example.Paint/config/x",
             ".var/app/paint/x",
             ".config/autostart/org.example.Paint.desktop",
             ".config/unrelated/x",
         }) {
        home.file(entry, 10);
    }
    const InstalledApp paint{"/p", "Paint Studio", "org.example.Paint", {}, {}, Kind::flatpak};
    // This id begins with the whole id of the other application. Both are passed as installed, so
    // org.example.Paint.Pro keeps its cache folder and is not taken for data of org.example.Paint.
    const InstalledApp pro{"/q", "Paint Pro", "org.example.Paint.Pro", {}, {}, Kind::flatpak};
    std::map<std::string, std::pair<std::string, Leftover::Match>> found;
    for (const auto& leftover : LeftoverSearch::forApp(home.str(), paint, {paint, pro}).run())
        found[leftover.path.substr(home.str().size() + 1)] = {leftover.location, leftover.match};

    using enum Leftover::Match;
    // A match on the full id is exact, also with a further part and in other letter case, as in
    // org.example.paint.extra. The last word "paint" and the name "Paint Studio" are merely
    // possible, since other programs may use them. Under .var/app the id alone counts, so
    // .var/app/paint is not reported.
    EXPECT_EQ(found, (std::map<std::string, std::pair<std::string, Leftover::Match>>{
                         {".config/org.example.Paint", {".config", exact}},
                         {".config/paint", {".config", possible}},
                         {".config/Paint Studio", {".config", possible}},
                         {".cache/org.example.Paint", {".cache", exact}},
                         {".local/share/org.example.paint.extra", {".local/share", exact}},
                         {".local/state/paint", {".local/state", possible}},
                         {".var/app/org.example.Paint", {".var/app", exact}},
                         {".config/autostart/org.example.Paint.desktop", {".config/autostart", exact}},
                     }));
}

// The desktop's own folders and files, shared by every program, never match: not even for an application
// whose id is one of their names.
TEST(LinuxLeftoversTest, TheDesktopsSharedNamesNeverMatch) {
    TempDir home;
    for (const std::string entry : {
             ".config/dconf/user", ".config/autostart/other.desktop", ".config/systemd/user/x.service",
             ".config/gtk-3.0/settings.ini", ".config/gtk-4.0/gtk.css", ".config/pulse/cookie",
             ".config/user-dirs.dirs", ".config/user-dirs.locale", ".config/mimeapps.list",
             ".local/share/flatpak/repo/x", ".local/share/fonts/a.ttf", ".local/share/gnome-shell/x",
             ".local/share/recently-used.xbel", ".local/share/Trash/files/x", ".config/org.gnome.Evolution/x",
             ".local/share/org.gnome.Maps/x", ".config/org.gnome/x", ".cache/fontconfig/x", ".config/pipewire/x",
             ".local/state/wireplumber/x", ".local/share/applications/other.desktop", ".config/evolution/x",
             ".local/share/keyrings/login.keyring",
         }) {
        home.file(entry, 10);
    }
    for (const std::string id : {"dconf", "autostart", "systemd", "gtk-3.0", "pulse", "user-dirs", "mimeapps",
                                 "flatpak", "fonts", "gnome-shell", "recently-used", "org.gnome", "fontconfig",
                                 "pipewire", "wireplumber", "applications", "org.gnome.Evolution", "keyrings"}) {
        // The path, name and id are all made from the shared name, which gives the search as many
        // ways as it can have to match by mistake.
        const InstalledApp app{"/p/" + id, id, id, {}, {}, Kind::homeProgram};
        std::vector<std::string> found;
        for (const auto& leftover : LeftoverSearch::forApp(home.str(), app, {app}).run()) found.push_back(leftover.path);
        // org.gnome.Evolution keeps its own folder, and only that.
        if (id == "org.gnome.Evolution") {
            // The last word of this id is "evolution", and .config/evolution exists too, but that
            // folder is not reported.
            EXPECT_EQ(found, std::vector<std::string>{home / ".config/org.gnome.Evolution"});
        } else {
            EXPECT_EQ(found, std::vector<std::string>{}) << id;
        }
    }
}

TEST(LinuxLeftoversTest, TheXdgFoldersAreTheOnesTheEnvironmentNames) {
    TempDir root;
    const std::string home = root.dir("home");
    // A decoy: once the configuration folder is named elsewhere, the usual one in the home must
    // not be searched.
    root.file("home/.config/org.example.Paint/a", 10);
    root.file("cfg/org.example.Paint/a", 10);
    root.file("cache/org.example.Paint/b", 10);
    root.file("data/org.example.Paint/c", 10);
    root.file("state/org.example.Paint/d", 10);
    root.file("cfg/autostart/org.example.Paint.desktop", 10);
    const InstalledApp paint{"/p", "Paint Studio", "org.example.Paint", {}, {}, Kind::flatpak};
    // Given in the order config, cache, data and state. The four are plain paths, so a swapped
    // pair would still compile; autostart is found below the first.
    const XdgHomes xdg{root / "cfg", root / "cache", root / "data", root / "state"};
    std::vector<std::string> found;
    for (const auto& leftover : LeftoverSearch::forApp(home, paint, {paint}, xdg).run()) found.push_back(leftover.path);
    // Sorted because the order in which folders are searched is not what this test is about.
    std::ranges::sort(found);
    EXPECT_EQ(found, (std::vector<std::string>{root / "cache/org.example.Paint", root / "cfg/autostart/org.example.Paint.desktop",
                                               root / "cfg/org.example.Paint", root / "data/org.example.Paint",
                                               root / "state/org.example.Paint"}));
}

// Only an uninstaller entry that belongs to the application is offered: never by its name alone, and
// never a hidden one.
TEST(LinuxVendorUninstallerTest, OffersOnlyTheApplicationsOwnUninstallerEntry) {
    TempDir root;
    const std::string mailFolder = root.dir("home/Mail");
    const std::string acme = root.dir("home/Acme Studio");
    const auto uninstaller = [&](std::string_view file, std::string_view name, std::string_view exec,
                                 std::string_view extra = {}) {
        root.write("apps/" + std::string(file), entry(name, exec, extra));
    };
    // Four entries that come close and must be refused. "Gmail Notifier" contains the word Mail;
    // the mail entry has the application's folder as an argument but runs rm; the Acme entry runs
    // a script in the right folder but is hidden; and the Paint entry carries the id of a
    // different Flatpak.
    uninstaller("gmail-notifier-uninstall.desktop", "Uninstall Gmail Notifier", "/opt/gmail-notifier/uninstall",
                "NoDisplay=true\n");
    uninstaller("mail-uninstall.desktop", "Mail uninstaller", "/usr/bin/rm -rf " + mailFolder);
    uninstaller("acme-studio-uninstall.desktop", "Remove Acme", "\"" + acme + "/uninstall.sh\"", "Hidden=true\n");
    uninstaller("paint-cleanup.desktop", "Uninstall Paint", "/usr/bin/flatpak run org.other.Paint",
                "X-Flatpak=org.other.Paint\n");
    // The two "none" folders are not created, so the entries in apps are all that can be found.
    VendorUninstaller finder{std::make_shared<RealFileSystem>(), root / "none", root / "none", {root / "apps"}};
    const InstalledApp mail{mailFolder, "Mail", "mail", {}, {}, Kind::homeProgram};
    const InstalledApp acmeApp{acme, "Acme Studio", "acme", {}, {}, Kind::homeProgram};
    const InstalledApp paint{root / "flatpak/app/org.example.Paint", "Paint", "org.example.Paint", {}, {}, Kind::flatpak};
    EXPECT_FALSE(finder.find(mail));
    EXPECT_FALSE(finder.find(acmeApp));
    EXPECT_FALSE(finder.find(paint));

    // Belongs to the application because its program lies in the application's folder: "Acme
    // Studio/bin/../uninstall.sh" comes down to "Acme Studio/uninstall.sh". Neither bin nor the
    // script exists on disk, so the path has to be simplified as text.
    uninstaller("zz-acme.desktop", "Uninstall Acme Studio", "\"" + acme + "/bin/../uninstall.sh\" --all");
    // The X-Flatpak id ties this entry to the application. Its visible name is just "Paint", so
    // what marks it as an uninstaller is elsewhere in the entry or in its file name.
    uninstaller("paint-uninstall.desktop", "Paint", "/usr/bin/flatpak run --command=uninstall org.example.Paint",
                "X-Flatpak=org.example.Paint\n");
    // finder was made and used before these entries were written, so find has to look at the
    // folder again and cannot keep an earlier answer.
    EXPECT_EQ(finder.find(acmeApp), root / "apps/zz-acme.desktop");
    EXPECT_EQ(finder.find(paint), root / "apps/paint-uninstall.desktop");
    EXPECT_FALSE(finder.find(mail));
    // A program alone, or the system's, has no folder an uninstaller could belong to.
    const InstalledApp lone{root / "home/tool", "Acme Studio", "acme", {}, {}, Kind::homeProgram};
    EXPECT_FALSE(finder.find(lone));
    EXPECT_FALSE(finder.find({root / "v", "Viewer", "viewer", {}, {}, Kind::system}));
}

} // namespace
} // namespace sorvane
