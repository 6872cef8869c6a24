/*
 * Checks when the application draws in software, which kernel drivers count as graphics hardware,
 * and what a child process inherits. The first two tests are tables of plain values, so their
 * results do not depend on the machine's graphics. The last test calls apply(), which changes this
 * process's environment, then runs one program to its end and starts another detached, and looks
 * at the variables each of them got.
 */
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

TEST(SceneGraphChoice, SoftwareWhereOpenGLDoesNotDrawOnADeviceAndNeverAgainstTheUsersChoice) {
    using Answer = OpenGLAnswer;
    // The answer of a software rasterizer names LLVM, but so does the AMD row below, so LLVM alone
    // must not count as software.
    const Answer llvmpipe{"llvmpipe (LLVM 15.0.6, 256 bits)"};
    const struct {
        const char* what;
        // The values stand in this order: the user's renderer, Mesa's software setting, whether
        // there is a graphics device, and OpenGL's answer. Some rows add whether the driver is a
        // graphics processor's own and whether the display renders directly. The user's choice
        // goes before Mesa's setting, and that before the device. An answer of nullopt means not
        // asked, while an empty Answer means that no context could be made, which leads to
        // software.
        SceneGraphChoice choice;
        // Asking does not depend on an answer being there already, so a row can expect both asking
        // and software.
        bool asks;
        bool software;
    } cases[] = {
        {"a graphics device, OpenGL not asked", {std::nullopt, std::nullopt, true, std::nullopt}, true, false},
        {"no graphics device", {std::nullopt, std::nullopt, false, std::nullopt}, false, true},
        {"Mesa told to rasterize in software", {std::nullopt, "1", true, std::nullopt}, false, true},
        {"Mesa told not to", {std::nullopt, "0", true, std::nullopt}, true, false},
        {"Mesa told not to, in words", {std::nullopt, "false", true, std::nullopt}, true, false},
        {"the user chose OpenGL", {"opengl", std::nullopt, false, std::nullopt}, false, false},
        {"the user chose OpenGL despite Mesa", {"opengl", "1", false, std::nullopt}, false, false},
        {"the user chose OpenGL on llvmpipe", {"opengl", std::nullopt, true, llvmpipe}, false, false},
        {"a device whose OpenGL is llvmpipe", {std::nullopt, std::nullopt, true, llvmpipe}, true, true},
        {"a device whose OpenGL is softpipe", {std::nullopt, std::nullopt, true, Answer{"softpipe"}}, true, true},
        {"a guest given Windows' rasterizer",
         {std::nullopt, std::nullopt, true, Answer{"D3D12 (Microsoft Basic Render Driver)"}}, true, true},
        {"a device whose OpenGL makes no context", {std::nullopt, std::nullopt, true, Answer{}}, true, true},
        {"an Intel device", {std::nullopt, std::nullopt, true, Answer{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)"}},
         true, false},
        // Its driver is built on LLVM and says so.
        {"an AMD device",
         {std::nullopt, std::nullopt, true, Answer{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49)"}},
         true, false},
        {"an NVIDIA device", {std::nullopt, std::nullopt, true, Answer{"NVIDIA GeForce GTX 1650/PCIe/SSE2"}}, true,
         false},
        {"a virtual device with 3D", {std::nullopt, std::nullopt, true, Answer{"virgl (AMD Radeon RX 580)"}}, true,
         false},
        // A graphics processor's driver on a display that renders directly needs no question.
        {"a GPU's driver on a direct display", {std::nullopt, std::nullopt, true, std::nullopt, true, true}, false,
         false},
        {"a GPU's driver on a virtual or remote X server",
         {std::nullopt, std::nullopt, true, std::nullopt, true, false}, true, false},
        {"a virtual machine's device on a direct display",
         {std::nullopt, std::nullopt, true, std::nullopt, false, true}, true, false},
        {"a GPU's driver, Mesa told to rasterize in software", {std::nullopt, "1", true, std::nullopt, true, true},
         false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.choice.asksOpenGL(), c.asks) << c.what;
        EXPECT_EQ(c.choice.drawsInSoftware(), c.software) << c.what;
    }
}

TEST(SceneGraphChoice, OnlyAGraphicsProcessorsOwnKernelDriverCountsAsHardware) {
    const struct {
        const char* driver;
        bool hardware;
    } cases[] = {
        {"i915", true},       {"xe", true},      {"amdgpu", true},    {"radeon", true}, {"nouveau", true},
        {"nvidia", true},     {"msm", true},     {"panfrost", true},  {"v3d", true},
        // Virtual machines' devices draw in 3D or not as the host set them up; the kernel's own never do.
        {"virtio_gpu", false}, {"vmwgfx", false}, {"qxl", false},     {"vkms", false},  {"vgem", false},
        {"simpledrm", false}, {"", false},       {"I915", false},
    };
    // The name must match exactly: the empty name and "I915" in capitals are not hardware.
    for (const auto& c : cases) EXPECT_EQ(isHardwareDriver(c.driver), c.hardware) << c.driver;
}

// The atlas size the application sets for itself stays with it: neither a program it runs nor one it starts
// and leaves gets it, while the size the user set reaches both.
TEST(SceneGraphChoice, TheAtlasSizeTheApplicationSetIsNotPassedOn) {
    // The width plays the user's setting and the height is left open, so apply() must keep the
    // first and fill in only the second.
    qputenv("QSG_ATLAS_WIDTH", "1024");
    qunsetenv("QSG_ATLAS_HEIGHT");
    // A renderer of the user's: nothing else about this test program's drawing changes.
    const SceneGraphChoice choice{"opengl", std::nullopt, true, std::nullopt};
    choice.apply();
    EXPECT_EQ(qgetenv("QSG_ATLAS_WIDTH"), "1024");
    EXPECT_EQ(qgetenv("QSG_ATLAS_HEIGHT"), "512");

    const auto expectUsersOnly = [](const std::string& environment) {
        // The added line break lets the search find a variable on the first line too. Searching
        // from line break to line break also pins the whole value, so 10240 would not pass for
        // 1024.
        const std::string lines = "\n" + environment;
        EXPECT_NE(lines.find("\nQSG_ATLAS_WIDTH=1024\n"), std::string::npos) << environment;
        EXPECT_EQ(lines.find("\nQSG_ATLAS_HEIGHT="), std::string::npos) << environment;
    };
    const auto ran = runSubprocess("/usr/bin/env", {});
    ASSERT_TRUE(ran);
    expectUsersOnly(ran->output);

    const testing::TempDir dir;
    const std::string listed = dir / "environment";
    // The shell gets the path as $0. The list is written under another name and then moved, so
    // once the file exists it is complete.
    const QString writeEnvironment = QStringLiteral("env > \"$0.part\" && mv \"$0.part\" \"$0\"");
    ASSERT_TRUE(startDetached(QStringLiteral("/bin/sh"),
                              {QStringLiteral("-c"), writeEnvironment, QString::fromStdString(listed)}));
    // A detached program cannot be waited for, so its file is the sign that it has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(listed); }, 30'000));
    std::ifstream in(listed);
    expectUsersOnly(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

    // The environment belongs to the whole process, so later tests must not find these two set.
    qunsetenv("QSG_ATLAS_WIDTH");
    qunsetenv("QSG_ATLAS_HEIGHT");
}

} // namespace
} // namespace sorvane
