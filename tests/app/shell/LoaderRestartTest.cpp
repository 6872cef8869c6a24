#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/LoaderRestart.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

std::vector<std::string> texts(const std::vector<char*>& entries) {
    std::vector<std::string> result;
    for (const char* entry : entries) result.emplace_back(entry == nullptr ? "<end>" : entry);
    return result;
}

TEST(LoaderRestartTest, DropsOnlyTheVariablesThatLoadCode) {
    std::string entries[] = {"HOME=/home/ada",
                             "QT_PLUGIN_PATH=/usr/lib/x86_64-linux-gnu/qt6/plugins",
                             "QT_QPA_PLATFORMTHEME=gtk3",
                             "GTK_MODULES=gail:atk-bridge",
                             "GTK3_MODULES=/home/ada/.local/lib/theme.so",
                             "LD_PRELOAD=",
                             "XDG_SESSION_TYPE=wayland"};
    std::vector<char*> environment;
    for (auto& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);

    EXPECT_EQ(texts(LoaderRestart::withoutLoaderVariables(environment.data())),
              (std::vector<std::string>{"HOME=/home/ada", "QT_QPA_PLATFORMTHEME=gtk3",
                                        "GTK_MODULES=gail:atk-bridge",
                                        "LD_PRELOAD=", "XDG_SESSION_TYPE=wayland", "<end>"}));

    // Once they are gone there is nothing to drop, so the program that starts again does not start a third
    // time.
    auto kept = LoaderRestart::withoutLoaderVariables(environment.data());
    EXPECT_TRUE(LoaderRestart::withoutLoaderVariables(kept.data()).empty());
}

// As the program started again below, this test program only says the name it runs under and whether a
// loader variable came through, before any test runs.
[[maybe_unused]] const bool sayName = [] {
    const char* out = std::getenv("SORVANE_RESTARTED_NAME");
    if (out == nullptr) return false;
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    std::ofstream(out) << name << "\n" << (std::getenv("QT_PLUGIN_PATH") ? "loader" : "clean") << "\n";
    std::_Exit(0);
}();

// Started again by its own path, the process keeps the program's name (ps, pgrep), not "exe"; a path that
// is no longer the running file is not started.
TEST(LoaderRestartTest, StartsAgainByItsPathAndKeepsItsName) {
    testing::TempDir temp;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string out = temp / "name";
    std::string arguments[] = {program};
    std::string variables[] = {"QT_PLUGIN_PATH=/home/ada/plugins", "SORVANE_RESTARTED_NAME=" + out};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        LoaderRestart::restartWithoutLoaderVariables(program, argv.data(), environment.data());
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream said(out);
    std::string name, loader;
    std::getline(said, name);
    std::getline(said, loader);
    // The kernel keeps 15 bytes of a name.
    EXPECT_EQ(name, std::filesystem::path(program).filename().string().substr(0, 15));
    EXPECT_EQ(loader, "clean");

    EXPECT_EQ(LoaderRestart::programToStart(program), program);
    EXPECT_EQ(LoaderRestart::programToStart(temp.file("bin/Sorvane", 10)), "/proc/self/exe");
    EXPECT_EQ(LoaderRestart::programToStart(temp / "missing"), "/proc/self/exe");
}

} // namespace
} // namespace sorvane
