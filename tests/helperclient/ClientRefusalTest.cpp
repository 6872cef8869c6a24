/*
 * Feeds ClientRefusal::of imitation /proc/PID folders and compares its verdict with the expected
 * one. Each case fills a fresh temporary folder with uid_map and environ, plus status where the
 * case has one, so no case sees another's files. An empty expectation means the process is not
 * refused.
 */
#include <gtest/gtest.h>

#include "helperclient/ClientRefusal.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::string_literals;
using Reason = ClientRefusal::Reason;

// First id inside, first id outside, and length: ids 0 to 4294967294 each map to themselves, as in
// the initial user namespace.
constexpr auto initialUsers = "         0          0 4294967295\n";
// The s suffix keeps the NULs that separate the entries; without it the string would end after
// HOME. Bare names in GTK_MODULES and an empty LD_PRELOAD must not count as a refusal, as the
// first case shows.
const auto desktopEnvironment = "HOME=/home/ada\0PATH=/usr/local/bin:/usr/bin\0QT_QPA_PLATFORMTHEME=gtk3\0"
                                "GTK_MODULES=gail:atk-bridge\0LD_PRELOAD=\0"s;

// A /proc/PID folder as the kernel shows it; "status" only where a case needs it, since a status file
// the test's user owns reads as a dumpable process.
TEST(ClientRefusalTest, JudgesTheProcessAsTheHelperDoes) {
    struct Case {
        const char* name;
        std::string uidMap;
        std::optional<std::string> status;
        std::string environ;
        std::optional<ClientRefusal> expected;
    };
    const Case cases[] = {
        {"started from the menu", initialUsers, std::nullopt, desktopEnvironment, std::nullopt},
        {"under strace", initialUsers, "Name:\tSorvane\nState:\tS (sleeping)\nTracerPid:\t4242\nUid:\t1000\n",
         desktopEnvironment, ClientRefusal{Reason::traced, {}}},
        {"in a sandbox of its own users", "         0       1000          1\n", std::nullopt,
         desktopEnvironment, ClientRefusal{Reason::otherUserNamespace, {}}},
        {"with the system's own plug-in folder named", initialUsers, std::nullopt,
         desktopEnvironment + "QT_PLUGIN_PATH=/usr/lib/x86_64-linux-gnu/qt6/plugins\0"s,
         ClientRefusal{Reason::loaderVariable, "QT_PLUGIN_PATH"}},
        {"with a module given by path", initialUsers, std::nullopt,
         "GTK3_MODULES=/home/ada/.local/lib/theme.so\0"s + desktopEnvironment,
         ClientRefusal{Reason::loaderVariable, "GTK3_MODULES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempDir process;
        process.write("uid_map", c.uidMap);
        process.write("environ", c.environ);
        if (c.status) process.write("status", *c.status);
        EXPECT_EQ(ClientRefusal::of(process.path()), c.expected);
    }
}

} // namespace
} // namespace sorvane
