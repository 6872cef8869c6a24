/*
 * Starts real system programs through the runner and checks what it returns for a normal exit, a
 * missing tool and a child that outlives its time limit.
 */
#include <chrono>
#include <gtest/gtest.h>

#include "cleanup/RealProcessRunner.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

TEST(RealProcessRunner, ReportsExitStatusMissingToolsAndKillsWhatOverstaysItsTime) {
    EXPECT_EQ(RealProcessRunner().run("/bin/sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(RealProcessRunner().run("/bin/true", {}), 0);
    EXPECT_EQ(RealProcessRunner().run("/nonexistent/tool", {"x"}), -1);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(RealProcessRunner(200ms).run("/bin/sleep", {"30"}), 0);
    // Well under the 30 seconds asked of sleep, yet loose enough for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
}

} // namespace
} // namespace sorvane
