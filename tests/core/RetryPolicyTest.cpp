/*
 * Tests the shared cancel flag and the retry loop, which receives its waiting, random and cancel
 * functions as arguments, so the loop tests need no real delays. Harness records the seconds asked
 * of sleep, gives a fixed random value and holds the counter that each operation raises itself.
 * The tests compare tries, waits and the kind of ending: a value, the operation's own error or a
 * cancellation. The default sleep and random functions are called directly at the end.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CancelFlag.hpp"
#include "core/RetryPolicy.hpp"

namespace sorvane {
namespace {

TEST(CancelFlag, IsSharedByEveryHolderAcrossThreads) {
    const auto flag = std::make_shared<CancelFlag>();
    const auto holder = flag;
    EXPECT_FALSE(holder->isCancelled());

    // A worker polls while another thread cancels: the worker must see it and stop.
    std::thread worker([holder] {
        // If a cancel from another thread stayed invisible, this loop would not end and the join
        // below would hang.
        while (!holder->isCancelled())
            std::this_thread::yield();
    });
    std::thread([flag] { flag->cancel(); }).join();
    worker.join();
    EXPECT_TRUE(holder->isCancelled());

    // Cancelling twice is the same as once, and a single reset clears it for every holder.
    flag->cancel();
    EXPECT_TRUE(holder->isCancelled());
    flag->reset();
    EXPECT_FALSE(holder->isCancelled());
}

TEST(RetryPolicy, RetryableStatuses) {
    // Being a server error is not enough: 500, 501 and 505 are not retried. 0 and -1 stand for
    // values that are no HTTP status at all.
    for (const int status : {429, 502, 503, 504})
        EXPECT_TRUE(RetryPolicy::isRetryable(status)) << status;
    for (const int status : {200, 404, 500, 501, 505, 0, -1})
        EXPECT_FALSE(RetryPolicy::isRetryable(status)) << status;
}

TEST(RetryPolicy, DelayDoublesAndStretchesByTheJitter) {
    // The fields are the retries, the first delay and the jitter share. Retry 3 with random 1.0
    // gives 1.0 * 2 * 2 * (1 + 0.5 * 1.0) = 6.0; the last line gives 0.5 * 2 * (1 + 0.25 * 0.5) =
    // 1.125.
    const RetryPolicy policy{3, 1.0, 0.5};
    EXPECT_DOUBLE_EQ(policy.delay(3, 1.0), 6.0);
    EXPECT_DOUBLE_EQ(policy.delay(1, 0.0), 1.0);
    EXPECT_DOUBLE_EQ((RetryPolicy{3, 0.5, 0.25}.delay(2, 0.5)), 1.125);
}

// Records what the loop asks of its sleep and random functions, and answers the tries from a script.
struct Harness {
    std::vector<double> sleeps;
    int tries = 0;
    // The lambda holds this, so a Harness must stay where it was built: a copy would write its
    // sleeps into the original.
    RetryPolicy::Sleep sleep = [this](double seconds) { sleeps.push_back(seconds); };
    RetryPolicy::Random random = [] { return 1.0; };
};

TEST(RetryPolicy, AsksForAnotherTryUntilTheRetriesRunOut) {
    for (const int maxRetries : {3, 0, -2}) {
        Harness h;
        const RetryPolicy policy{maxRetries, 0.5, 0.25};
        const auto result = policy.run(h.sleep, h.random, [&] {
            return std::expected<RetryAttempt<int>, std::string>(RetryAttempt<int>{++h.tries, true});
        });
        // The first try is not a retry, so 3 retries make 4 tries. A negative count behaves like 0
        // and still gives one try.
        const int expectedTries = maxRetries > 0 ? maxRetries + 1 : 1;
        ASSERT_TRUE(result.has_value()) << maxRetries;
        EXPECT_EQ(*result, expectedTries) << "the last try's value";
        EXPECT_EQ(h.tries, expectedTries);
        // With random fixed at 1.0 the first wait is 0.5 * 1.25 = 0.625, and each later one
        // doubles. No wait follows the last try.
        if (maxRetries == 3)
            EXPECT_EQ(h.sleeps, (std::vector{0.625, 1.25, 2.5}));
        else
            EXPECT_TRUE(h.sleeps.empty());
    }
}

TEST(RetryPolicy, StopsAsSoonAsNoOtherTryIsWanted) {
    Harness h;
    const auto result = RetryPolicy{3, 1, 0}.run(h.sleep, h.random, [&] {
        ++h.tries;
        // The second field asks for another try: true on try 1, false on try 2, hence one wait of
        // 1.0 without jitter.
        return std::expected<RetryAttempt<std::string>, int>(
            RetryAttempt<std::string>{"try " + std::to_string(h.tries), h.tries < 2});
    });
    EXPECT_EQ(result, (std::expected<std::string, RetryError<int>>("try 2")));
    EXPECT_EQ(h.sleeps, std::vector{1.0});
}

TEST(RetryPolicy, AnErrorEndsTheLoopAtOnce) {
    Harness h;
    const auto result =
        RetryPolicy{3, 1, 0}.run(h.sleep, h.random, [&]() -> std::expected<RetryAttempt<int>, std::string> {
            // The first try asks for a retry and causes the single wait. The error of the second
            // ends the loop although retries are left.
            if (++h.tries == 2)
                return std::unexpected("transport down");
            return RetryAttempt<int>{h.tries, true};
        });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(std::get<std::string>(result.error()), "transport down");
    EXPECT_EQ(h.tries, 2);
    EXPECT_EQ(h.sleeps.size(), 1U);
}

TEST(RetryPolicy, CancellationIsNoticedBeforeTheFirstTryAndAfterEachWait) {
    // The returned operation refers to its Harness, which has to outlive the run.
    const auto operation = [](Harness& h) {
        return [&h] {
            return std::expected<RetryAttempt<int>, std::string>(RetryAttempt<int>{++h.tries, true});
        };
    };
    {
        Harness h;
        const auto result = RetryPolicy{3, 1, 0}.run(h.sleep, h.random, operation(h), [] { return true; });
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(std::holds_alternative<RetryCancelled>(result.error()));
        EXPECT_EQ(h.tries, 0);
    }
    {
        CancelFlag flag;
        Harness h;
        // Replaces the recording function of the harness, so it has to store the seconds itself.
        h.sleep = [&](double seconds) {
            h.sleeps.push_back(seconds);
            flag.cancel(); // cancelled during the first wait
        };
        const auto result =
            RetryPolicy{3, 1, 0}.run(h.sleep, h.random, operation(h), [&] { return flag.isCancelled(); });
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(std::holds_alternative<RetryCancelled>(result.error()));
        EXPECT_EQ(h.tries, 1);
        EXPECT_EQ(h.sleeps.size(), 1U);
    }
}

TEST(RetryPolicy, DefaultRandomStaysInTheClosedUnitRange) {
    for (int i = 0; i < 1000; ++i) {
        const double r = RetryPolicy::defaultRandom();
        ASSERT_GE(r, 0.0);
        ASSERT_LE(r, 1.0);
    }
}

TEST(RetryPolicy, DefaultSleepReturnsEarlyOnceCancelled) {
    // A day-long wait that is already cancelled must come back at once; the test would hang otherwise.
    RetryPolicy::defaultSleep(86'400, [] { return true; });
    // A negative time must return without waiting, even with no cancel function given.
    RetryPolicy::defaultSleep(-1);
    RetryPolicy::defaultSleep(0.001);
}

} // namespace
} // namespace sorvane
