/*
 * Checks how running processes are matched to desktop applications and how an application is asked
 * to quit. The listing tests write a made-up /proc and a folder of desktop entries through
 * FixtureProc, then read them back through RegularApps, whose result also feeds the memory
 * ranking. The quitting tests need processes that can really be signalled, so Sleeper starts
 * children and collects their exit status, which tells the signal that ended them.
 */
#include "platform/AppQuitter.hpp"
#include "platform/RegularApps.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

extern char** environ;

namespace sorvane {
namespace {

using testing::TempDir;

// The last unit of the path decides. The launcher's prefix and the trailing number or instance go,
// and systemd's escape \x2d becomes a hyphen again: app-firefox\x2desr-99.scope gives firefox-esr.
// A shell inside the terminal's slice sits in a vte-spawn scope, so it does not count as the
// terminal.
TEST(RegularApps, ApplicationOfCgroupReadsTheDesktopsUnitNames) {
    const struct {
        const char* cgroup;
        std::optional<std::string> id;
    } cases[] = {
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Evolution-4711.scope\n",
         "org.gnome.Evolution"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-firefox\\x2desr-99.scope\n", "firefox-esr"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gimp.GIMP-123.scope\n",
         "org.gimp.GIMP"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-kde-org.kde.kate@12ab.service\n",
         "org.kde.kate"},
        {"12:pids:/\n0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
         "vte-spawn-0a.scope\n",
         std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/dbus-:1.2-org.gnome.Shell@0.service\n",
         std::nullopt},
        {"0::/\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RegularApps::applicationOfCgroup(c.cgroup), c.id) << c.cgroup;
}

// The program is the last path component of the command, after env and its assignments are skipped
// and quotes are resolved. The Name of a later action group must not replace the one of the main
// group.
TEST(RegularApps, ParseEntryKeepsShownApplicationsOnly) {
    EXPECT_EQ(RegularApps::parseEntry("org.gnome.Evolution",
                                      "[Desktop Entry]\nType=Application\nName=Evolution\n"
                                      "Exec=env GDK_BACKEND=x11 /usr/bin/evolution %U\n[Desktop Action new]\nName=New\n"),
              (RegularApps::Entry{"org.gnome.Evolution", "Evolution", "evolution"}));
    EXPECT_EQ(RegularApps::parseEntry("x", "[Desktop Entry]\nType=Application\nName=X\nExec=\"/opt/my app/x\"\n")
                  ->program,
              "x");
    EXPECT_FALSE(RegularApps::parseEntry("x", "[Desktop Entry]\nType=Application\nName=X\nExec=x\nNoDisplay=true\n"));
    EXPECT_FALSE(RegularApps::parseEntry("x", "[Desktop Entry]\nType=Link\nName=X\nURL=https://example.com\n"));
    EXPECT_EQ(RegularApps::parseEntry("x", "[Desktop Entry]\nType=Application\nExec=x\n")->name, "?");
}

// A fixture /proc and applications folder: each process with its cgroup, start time, executable and
// proportional set size.
struct FixtureProc {
    TempDir proc;
    TempDir apps;

    void entry(const std::string& id, const std::string& name, const std::string& exec, bool shown = true) const {
        apps.write(id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                                        (shown ? "\n" : "\nNoDisplay=true\n"));
    }
    void process(int pid, const std::string& exe, std::uint64_t started, const std::string& unit = "session-2.scope",
                 int pssKiB = 1000) const {
        const std::string dir = std::to_string(pid);
        proc.write(dir + "/cgroup", "0::/user.slice/user-1000.slice/" + unit + "\n");
        // The kernel name may hold spaces and parentheses, so fields can only be counted after the
        // last closing one. The start time is field 22 of the line.
        proc.write(dir + "/stat", dir + " (some (odd) name) S 1 1 1 0 -1 4194304 1 0 0 0 0 0 0 0 20 0 1 0 " +
                                      std::to_string(started) + " 1000 100\n");
        proc.write(dir + "/smaps_rollup", "Rss: 1 kB\nPss: " + std::to_string(pssKiB) + " kB\n");
        // The link comes last because the writes above create the process folder. Its target need
        // not exist, as only the link's text matters.
        std::filesystem::create_symlink(exe, proc.path() / dir / "exe");
    }
    // This process creates the fixture's folders, so its own user id is the one that matches. An
    // own process of 0 leaves none out, since no folder bears that number.
    RegularApps::Options options(std::int32_t own = 0) const {
        return {.proc = proc.path(), .applicationFolders = {apps.path()}, .user = ::getuid(), .ownProcess = own};
    }
};

TEST(RegularApps, ListGroupsAnApplicationsProcessesUnderItsFirst) {
    FixtureProc f;
    f.entry("org.gnome.Evolution", "Evolution", "evolution %U");
    f.entry("firefox-esr", "Firefox", "/usr/lib/firefox-esr/firefox-esr %u");
    f.entry("org.example.Hidden", "Hidden", "hidden", false);
    // The command starts with an interpreter, so process 410, which runs python3, must not be
    // taken for this application.
    f.entry("org.example.Script", "Script", "python3 /opt/script.py");
    f.entry("com.sorvane.Sorvane", "Sorvane", "Sorvane");
    // Firefox started first, its content process later under the same executable.
    f.process(300, "/usr/lib/firefox-esr/firefox-esr (deleted)", 50);
    f.process(310, "/usr/lib/firefox-esr/firefox-esr", 60);
    // Evolution through its scope, its helper with another executable in the same scope.
    f.process(200, "/usr/bin/evolution", 80, "user@1000.service/app.slice/app-gnome-org.gnome.Evolution-77.scope");
    // The helper has the lower pid but started later, 90 against 80, so process 200 must still
    // lead the group.
    f.process(150, "/usr/libexec/evolution-helper", 90,
              "user@1000.service/app.slice/app-gnome-org.gnome.Evolution-77.scope");
    f.process(400, "/usr/bin/hidden", 10);
    f.process(410, "/usr/bin/python3", 11);
    f.process(420, "/usr/bin/bash", 12);
    f.process(500, "/usr/bin/Sorvane", 5); // the program itself

    const auto apps = RegularApps::list(f.options(500));
    // Hidden, the script, bash and the program itself drop out. Firefox comes first because it
    // started at 50, before Evolution at 80, although both its pid and its name sort later.
    ASSERT_EQ(apps.size(), 2U);
    EXPECT_EQ(apps[0].pid, 300);
    EXPECT_EQ(apps[0].name, "Firefox");
    EXPECT_EQ(apps[0].bundleIdentifier, "firefox-esr");
    // The two share an executable only once the " (deleted)" mark is taken off the link of 300.
    EXPECT_EQ(apps[0].members, (std::vector<std::int32_t>{300, 310}));
    EXPECT_EQ(apps[1].pid, 200);
    EXPECT_EQ(apps[1].bundleIdentifier, "org.gnome.Evolution");
    EXPECT_EQ(apps[1].members, (std::vector<std::int32_t>{200, 150}));

    // Another user's processes are not looked at.
    EXPECT_TRUE(RegularApps::list({.proc = f.proc.path(), .applicationFolders = {f.apps.path()},
                                   .user = ::getuid() + 1, .ownProcess = 500})
                    .empty());
}

TEST(RegularApps, TopFootprintsSumAnApplicationsProcesses) {
    FixtureProc f;
    f.entry("a", "A", "a");
    f.entry("b", "B", "b");
    f.process(10, "/usr/bin/a", 1, "session-2.scope", 100);
    f.process(11, "/usr/bin/a", 2, "session-2.scope", 250);
    f.process(20, "/usr/bin/b", 3, "session-2.scope", 300);
    // A's processes add up to 100 + 250 = 350 KiB and outrank B's 300, although B has the largest
    // single process.
    const auto top = MemoryMonitor::topProcesses(RegularApps::list(f.options()), f.proc.path());
    ASSERT_EQ(top.size(), 2U);
    EXPECT_EQ(top[0], (ProcessMemory{10, "A", "a", ByteCount{350 * 1024}}));
    EXPECT_EQ(top[1].pid, 20);
}

// A real child process of this user that would sleep for a minute; `program` names another copy of sleep.
struct Sleeper {
    explicit Sleeper(const std::string& program = "sleep") {
        char sleep[] = "sleep";
        char seconds[] = "60";
        char* argv[] = {sleep, seconds, nullptr};
        // An EXPECT, because the fatal assertions of GoogleTest return from the function and
        // cannot be used in a constructor.
        EXPECT_EQ(::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    }
    // Once a child is reaped the system may give its pid to another process, so only an unreaped
    // one is killed here.
    ~Sleeper() {
        if (!reaped) {
            ::kill(pid, SIGKILL);
            reap();
        }
    }
    // Blocks until the child has ended, so a test calls it after a signal was sent; otherwise it
    // waits out the sleep.
    int reap() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        reaped = true;
        return status;
    }
    pid_t pid = 0;
    bool reaped = false;
};

TEST(AppQuitter, SignalsOnlyAListedProcessOfTheUser) {
    const auto listed = [](std::int32_t) { return true; };
    {
        Sleeper child;
        EXPECT_EQ(quitApplication(child.pid, ::getuid() + 1, listed), std::unexpected(QuitRefusal::otherUser));
        EXPECT_EQ(quitApplication(child.pid, ::getuid(), [](std::int32_t) { return false; }),
                  std::unexpected(QuitRefusal::notListed));
        ASSERT_TRUE(quitApplication(child.pid, ::getuid(), listed));
        const int status = child.reap();
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    Sleeper gone;
    ::kill(gone.pid, SIGKILL);
    // Until it is reaped, a killed child remains as a zombie whose pid still exists, and the
    // refusal would not be tested as gone.
    gone.reap();
    EXPECT_EQ(quitApplication(gone.pid, ::getuid(), listed), std::unexpected(QuitRefusal::gone));
    // To kill(), pid 0 means the caller's whole process group, so it must be refused before any
    // signal is sent.
    EXPECT_EQ(quitApplication(0, ::getuid(), listed), std::unexpected(QuitRefusal::gone));
}

// Every instance is asked, whatever the letter case of the name asked for; other programs are left alone.
TEST(AppQuitter, QuitsEveryProcessOfANameInAnyCase) {
    TempDir folder;
    // The pid keeps the name unique to this run. It is longer than the 15 characters the kernel
    // keeps, and argv[0] stays "sleep", so the full name can only come from the executable's link.
    const std::string name = "SorvaneQuitProbe" + std::to_string(::getpid());
    const std::filesystem::path program = folder / name;
    // A copy and not a symbolic link, since the executable link in /proc names the resolved file
    // and would say sleep.
    std::filesystem::copy_file("/bin/sleep", program);
    Sleeper first(program.string());
    Sleeper second(program.string());
    Sleeper other;
    std::string asked = name;
    std::ranges::transform(asked, asked.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    ASSERT_EQ(ProcRunningApps().processesNamed(asked).size(), 2U);

    EXPECT_EQ(quitApplicationsNamed(asked, ProcRunningApps()), 2);
    for (Sleeper* quit : {&first, &second}) {
        const int status = quit->reap();
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
    EXPECT_EQ(::kill(other.pid, 0), 0);
    EXPECT_EQ(quitApplicationsNamed(asked, ProcRunningApps()), 0);
}

} // namespace
} // namespace sorvane
