#pragma once

#include <chrono>
#include <mutex>

namespace sorvane {

// When the last request began and how many connections are still being served: the helper may end
// only when it has been idle long enough and nothing is under way, so a removal or a long maintenance
// command is never cut off half-done.
class Activity {
public:
    using Clock = std::chrono::steady_clock;

    explicit Activity(Clock::time_point start = Clock::now()) : last_(start) {}
    Activity(const Activity&) = delete;
    Activity& operator=(const Activity&) = delete;

    // A connection was taken; it counts as work until `finish`.
    void begin();
    // A request began: the idle time starts again.
    void stamp(Clock::time_point now = Clock::now());
    void finish();

    // More than `limit` since the last request began, strictly, and nothing under way.
    [[nodiscard]] bool idleLongerThan(std::chrono::milliseconds limit,
                                      Clock::time_point now = Clock::now()) const;

private:
    mutable std::mutex mutex_;
    Clock::time_point last_;
    int inFlight_ = 0;
};

} // namespace sorvane
