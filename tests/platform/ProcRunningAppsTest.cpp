#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <unordered_set>

#include "platform/ProcRunningApps.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Names = std::unordered_set<std::string>;

// One process folder of a fixture /proc: its executable link, kernel name and environment.
void process(const TempDir& proc, const std::string& pid, const std::string& exe, const std::string& comm,
             const std::string& environ = {}) {
    proc.dir(pid);
    if (!exe.empty()) {
        ASSERT_EQ(::symlink(exe.c_str(), (proc / (pid + "/exe")).c_str()), 0);
    }
    proc.write(pid + "/comm", comm + "\n");
    proc.write(pid + "/environ", environ);
}

TEST(ProcRunningApps, NamesFromExecutableKernelNameAndLauncher) {
    TempDir proc;
    using namespace std::string_literals;
    process(proc, "100", "/usr/lib/firefox-esr/firefox-esr", "firefox-esr");
    // Content processes rename themselves; the executable keeps its name.
    process(proc, "101", "/usr/lib/firefox-esr/firefox-esr", "Web Content");
    process(proc, "107", "/opt/google/chrome/chrome", "chrome");
    process(proc, "102", "/usr/share/code/code (deleted)", "code");
    process(proc, "103", "/usr/bin/evolution", "evolution",
            "HOME=/h\0GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.Evolution.desktop\0"
            "GIO_LAUNCHED_DESKTOP_FILE_PID=103\0"s);
    // A child of a launched program inherits the marks of its parent, which are not its own.
    process(proc, "104", "/usr/bin/bash", "bash",
            "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.Terminal.desktop\0"
            "GIO_LAUNCHED_DESKTOP_FILE_PID=7\0"s);
    process(proc, "105", "", "kworker/0:1"); // no executable, as for kernel threads
    process(proc, "106", "/usr/bin/Thunderbird", "Thunderbird");
    proc.dir("self");
    proc.dir("sys");
    proc.write("uptime", "1 2\n");

    const Names expected{"firefox-esr",         "chrome", "Web Content", "code",       "evolution",
                         "org.gnome.Evolution", "bash",   "kworker/0:1", "Thunderbird"};
    EXPECT_EQ(ProcRunningApps(proc.str(), ::getuid()).runningBundleIdentifiers(), expected);
    // Another user's processes hold nothing of this home.
    EXPECT_TRUE(ProcRunningApps(proc.str(), ::getuid() + 1).runningBundleIdentifiers().empty());
    EXPECT_TRUE(ProcRunningApps(proc / "missing", ::getuid()).runningBundleIdentifiers().empty());
}

TEST(ProcRunningApps, TheRealProcessListHoldsThisTest) {
    const Names names = ProcRunningApps().runningBundleIdentifiers();
    EXPECT_TRUE(names.contains("sorvane_platform_tests") || names.contains("sorvane_platfor"))
        << names.size();
}

} // namespace
} // namespace sorvane
