#include <cerrno>
#include <gtest/gtest.h>

#include "core/Subprocess.hpp"

namespace sorvane {
namespace {

TEST(Subprocess, CapturesOutputAndExitCodeWithoutAShell) {
    const auto echoed = runSubprocess("/bin/echo", {"a b", "$HOME;"});
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->exitCode, 0);
    EXPECT_EQ(echoed->output, "a b $HOME;\n");

    const auto failed = runSubprocess("/bin/sh", {"-c", "echo oops >&2; exit 3"});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exitCode, 3);
    EXPECT_EQ(failed->errorOutput, "oops\n");

    const auto fed = runSubprocess("/bin/cat", {}, {.timeout = {}, .input = std::string("piped")});
    ASSERT_TRUE(fed);
    EXPECT_EQ(fed->output, "piped");
}

TEST(Subprocess, ReportsStartFailureAndTimeout) {
    EXPECT_EQ(runSubprocess("/nonexistent/tool", {}).error(), ENOENT);
    const auto slow =
        runSubprocess("/bin/sleep", {"5"}, {.timeout = std::chrono::milliseconds(100), .input = {}});
    ASSERT_TRUE(slow);
    EXPECT_TRUE(slow->timedOut);
    EXPECT_NE(slow->exitCode, 0);
}

} // namespace
} // namespace sorvane
