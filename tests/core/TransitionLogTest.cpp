/*
 * Checks how TransitionLog turns each transition into one line, keeps the newest lines up to its
 * capacity and passes each line on to the log sink. The sink is set globally, so the tests that
 * look at it install it through a scoped object and read the lines back from a shared list.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/Log.hpp"
#include "core/TransitionLog.hpp"

namespace sorvane {
namespace {

struct Captured {
    LogLevel level;
    std::string category;
    std::string message;
};

// capture is a free function with no object to write to, so the lines live in one static list.
std::vector<Captured>& captured() {
    static std::vector<Captured> lines;
    return lines;
}

// The views are copied into strings because the text behind them need not outlive the call.
void capture(LogLevel level, std::string_view category, std::string_view message) {
    captured().push_back({level, std::string(category), std::string(message)});
}

class CapturingSink {
public:
    // Clears the list first, so lines from an earlier test are not counted.
    CapturingSink() {
        captured().clear();
        setLogSink(&capture);
    }
    // Removes the sink even when a failed ASSERT leaves the test early.
    ~CapturingSink() { setLogSink(nullptr); }
    // A copy's destructor would remove the sink while the original was still in use.
    CapturingSink(const CapturingSink&) = delete;
    CapturingSink& operator=(const CapturingSink&) = delete;
};

TEST(TransitionLog, LineFormat) {
    TransitionLog log(200);
    log.record("junk", "idle", "start", "working", {"beginScan"});
    log.record("clean", "working", "finished", "working", {"restorePrevious", "showCancelledNotice"});
    log.record("x", "done", "dismiss", "idle", {});
    EXPECT_EQ(log.text(), "junk: idle --start--> working [beginScan]\n"
                          "clean: working --finished--> working [restorePrevious, showCancelledNotice]\n"
                          "x: done --dismiss--> idle []");
    EXPECT_EQ(log.lastLine(), "x: done --dismiss--> idle []");
}

TEST(TransitionLog, EmptyLog) {
    const TransitionLog log(200);
    EXPECT_EQ(log.lastLine(), "");
    EXPECT_EQ(log.text(), "");
    EXPECT_TRUE(log.lines().empty());
}

TEST(TransitionLog, KeepsTheNewestLinesUpToItsCapacity) {
    TransitionLog log(200);
    for (int i = 1; i <= 201; ++i)
        log.record("n", std::to_string(i), "e", "s", {});
    ASSERT_EQ(log.lines().size(), 200U);
    EXPECT_EQ(log.lines().front(), "n: 2 --e--> s []");
    EXPECT_EQ(log.lastLine(), "n: 201 --e--> s []");

    // A negative capacity acts like zero and keeps nothing.
    for (const int capacity : {0, -3}) {
        TransitionLog none(capacity);
        none.record("n", "a", "e", "b", {});
        EXPECT_TRUE(none.lines().empty()) << capacity;
        EXPECT_EQ(none.lastLine(), "") << capacity;
    }
}

TEST(TransitionLog, WritesEachLineToTheStateCategoryAtDebugLevel) {
    const CapturingSink sink;
    TransitionLog log(0); // logged even when nothing is kept
    log.record("junk", "idle", "start", "working", {"beginScan"});
    ASSERT_EQ(captured().size(), 1U);
    EXPECT_EQ(captured()[0].level, LogLevel::debug);
    EXPECT_EQ(captured()[0].category, "state");
    EXPECT_EQ(captured()[0].message, "junk: idle --start--> working [beginScan]");

    // With the sink removed, a further record must leave the count at 1.
    setLogSink(nullptr);
    log.record("junk", "working", "finished", "done", {});
    EXPECT_EQ(captured().size(), 1U);
}

} // namespace
} // namespace sorvane
