#include <gtest/gtest.h>

#include "app/shell/SceneGraphChoice.hpp"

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

} // namespace
} // namespace sorvane
