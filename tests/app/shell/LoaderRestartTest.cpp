#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/LoaderRestart.hpp"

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

} // namespace
} // namespace sorvane
