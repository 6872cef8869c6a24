/*
 * Runs real system programs through runSubprocess and checks the exit code, both output streams,
 * start errors and timeouts. Each result is tested before its fields are read, because a program
 * that cannot be started yields an errno value instead.
 */
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>

#include "core/ChildEnvironment.hpp"
#include "core/Subprocess.hpp"

namespace sorvane {
namespace {

// The text $HOME; must come back unchanged; a shell would have expanded the variable and taken the
// semicolon as a separator.
TEST(Subprocess, CapturesOutputAndExitCodeWithoutAShell) {
    const auto echoed = runSubprocess("/bin/echo", {"a b", "$HOME;"});
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->exitCode, 0);
    EXPECT_EQ(echoed->output, "a b $HOME;\n");

    const auto failed = runSubprocess("/bin/sh", {"-c", "echo oops >&2; exit 3"});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exitCode, 3);
    EXPECT_EQ(failed->errorOutput, "oops\n");

    // cat exits only at end of input, so the child's standard input must be closed once the text
    // is written.
    const auto fed = runSubprocess("/bin/cat", {}, {.timeout = {}, .input = std::string("piped")});
    ASSERT_TRUE(fed);
    EXPECT_EQ(fed->output, "piped");
}

TEST(Subprocess, ReportsStartFailureAndTimeout) {
    EXPECT_EQ(runSubprocess("/nonexistent/tool", {}).error(), ENOENT);
    const auto slow =
        runSubprocess("/bin/sleep", {"5"}, {.timeout = std::chrono::milliseconds(100), .input = {}});
    // A timeout still yields a result, unlike a failed start.
    ASSERT_TRUE(slow);
    EXPECT_TRUE(slow->timedOut);
    EXPECT_NE(slow->exitCode, 0);
}

// What the program set for its own use stays with it; what the user set is passed on, and is not replaced.
TEST(Subprocess, PassesOnTheUsersEnvironmentButNotWhatTheProgramSetForItself) {
    ::setenv("SORVANE_TEST_USERS", "mine", 1);
    EXPECT_FALSE(setForThisProcessOnly("SORVANE_TEST_USERS", "the program's"));
    EXPECT_TRUE(setForThisProcessOnly("SORVANE_TEST_OWN", "the program's"));
    EXPECT_STREQ(std::getenv("SORVANE_TEST_USERS"), "mine");
    EXPECT_STREQ(std::getenv("SORVANE_TEST_OWN"), "the program's");

    const auto listed = runSubprocess("/usr/bin/env", {});
    ASSERT_TRUE(listed);
    // The leading newline lets a search for a newline and a name match the first line too, and
    // only at the start of a line.
    const std::string lines = "\n" + listed->output;
    EXPECT_NE(lines.find("\nSORVANE_TEST_USERS=mine\n"), std::string::npos);
    EXPECT_EQ(lines.find("\nSORVANE_TEST_OWN="), std::string::npos);
    EXPECT_NE(lines.find("\nPATH="), std::string::npos);
    ::unsetenv("SORVANE_TEST_USERS");
    ::unsetenv("SORVANE_TEST_OWN");
}

} // namespace
} // namespace sorvane
