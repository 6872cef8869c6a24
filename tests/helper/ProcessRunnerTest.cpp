/*
 * Runs real shell scripts and checks the exit code and text that come back. shell() builds a fresh
 * runner per script, with a 20 s limit unless the test passes its own; the missing tool is run
 * directly, without a shell.
 */
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

#include "helper/ProcessRunner.hpp"

namespace sorvane {
namespace {

CommandResult shell(const std::string& script, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    ProcessRunner runner(timeout);
    return runner.run("/bin/sh", {"-c", script});
}

TEST(ProcessRunnerTest, MergesBothStreamsInWriteOrderAndKeepsTheExitCode) {
    EXPECT_EQ(shell("echo one; echo two >&2; echo three; exit 3"), (CommandResult{3, "one\ntwo\nthree\n"}));
}

TEST(ProcessRunnerTest, KeepsTheFirstBytesAndStillDrainsTheRest) {
    // 16383 ASCII bytes, then a two-byte character cut by the cap, then far more than a pipe holds.
    const auto result = shell("head -c 16383 /dev/zero | tr '\\0' a; printf '\\303\\251'; "
                              "head -c 1000000 /dev/zero | tr '\\0' b; exit 0");
    // A writer left blocked on a full pipe would run into the time-out instead of exiting with 0.
    EXPECT_EQ(result.exitCode, 0);
    // The cap of 16384 bytes leaves one byte of the two-byte character, which becomes the
    // three-byte U+FFFD: 16386 bytes come back.
    EXPECT_EQ(result.output, std::string(16383, 'a') + "\xEF\xBF\xBD");
}

TEST(ProcessRunnerTest, AMissingToolFailsWithItsReason) {
    ProcessRunner runner;
    const auto result = runner.run("/nonexistent/sorvane-tool", {});
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_NE(result.output.find("/nonexistent/sorvane-tool"), std::string::npos);
}

TEST(ProcessRunnerTest, ATimeOutKillsTheToolAndWhatItStarted) {
    const auto started = std::chrono::steady_clock::now();
    // The background sleep inherits the output stream, so killing the shell alone could leave a
    // reader waiting 30 s.
    const auto result = shell("echo begun; sleep 30 & sleep 30", std::chrono::milliseconds(300));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.output.starts_with("begun\n"));
}

TEST(ProcessRunnerTest, ToolsGetACleanEnvironmentAndNoInput) {
    ::setenv("SORVANE_LEAK", "secret", 1);
    // cat returns only at end of input, so "end" is reached in time only when standard input is
    // empty.
    const auto result = shell("env; cat; echo end");
    ::unsetenv("SORVANE_LEAK");
    EXPECT_EQ(result.output.find("SORVANE_LEAK"), std::string::npos);
    EXPECT_NE(result.output.find("PATH=/usr/sbin:/usr/bin:/sbin:/bin"), std::string::npos);
    EXPECT_TRUE(result.output.ends_with("end\n"));
}

} // namespace
} // namespace sorvane
