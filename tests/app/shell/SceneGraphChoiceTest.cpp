#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <QTest>

#include <gtest/gtest.h>

#include "app/model/DetachedLaunch.hpp"
#include "app/shell/SceneGraphChoice.hpp"
#include "core/Subprocess.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

TEST(SceneGraphChoice, SoftwareOnlyWithoutAGraphicsDeviceAndNeverAgainstTheUsersChoice) {
    const struct {
        const char* what;
        SceneGraphChoice choice;
        bool software;
    } cases[] = {
        {"a graphics device", {std::nullopt, std::nullopt, true}, false},
        {"no graphics device", {std::nullopt, std::nullopt, false}, true},
        {"Mesa told to rasterize in software", {std::nullopt, "1", true}, true},
        {"Mesa told not to", {std::nullopt, "0", true}, false},
        {"Mesa told not to, in words", {std::nullopt, "false", true}, false},
        {"the user chose OpenGL", {"opengl", std::nullopt, false}, false},
        {"the user chose OpenGL despite Mesa", {"opengl", "1", false}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.choice.drawsInSoftware(), c.software) << c.what;
}

// The atlas size the application sets for itself stays with it: neither a program it runs nor one it starts
// and leaves gets it, while the size the user set reaches both.
TEST(SceneGraphChoice, TheAtlasSizeTheApplicationSetIsNotPassedOn) {
    qputenv("QSG_ATLAS_WIDTH", "1024");
    qunsetenv("QSG_ATLAS_HEIGHT");
    // A renderer of the user's: nothing else about this test program's drawing changes.
    const SceneGraphChoice choice{"opengl", std::nullopt, true};
    choice.apply();
    EXPECT_EQ(qgetenv("QSG_ATLAS_WIDTH"), "1024");
    EXPECT_EQ(qgetenv("QSG_ATLAS_HEIGHT"), "512");

    const auto expectUsersOnly = [](const std::string& environment) {
        const std::string lines = "\n" + environment;
        EXPECT_NE(lines.find("\nQSG_ATLAS_WIDTH=1024\n"), std::string::npos) << environment;
        EXPECT_EQ(lines.find("\nQSG_ATLAS_HEIGHT="), std::string::npos) << environment;
    };
    const auto ran = runSubprocess("/usr/bin/env", {});
    ASSERT_TRUE(ran);
    expectUsersOnly(ran->output);

    const testing::TempDir dir;
    const std::string listed = dir / "environment";
    const QString writeEnvironment = QStringLiteral("env > \"$0.part\" && mv \"$0.part\" \"$0\"");
    ASSERT_TRUE(startDetached(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), writeEnvironment, QString::fromStdString(listed)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(listed); }, 30'000));
    std::ifstream in(listed);
    expectUsersOnly(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

    qunsetenv("QSG_ATLAS_WIDTH");
    qunsetenv("QSG_ATLAS_HEIGHT");
}

} // namespace
} // namespace sorvane
