/*
 * Supplies what RetryPolicy::run is driven with: which HTTP statuses merit another try, how long
 * to wait, and a real sleep and random source. Waits aim at an absolute deadline, so interruptions
 * and polling do not add up to a longer wait.
 */
#include "core/RetryPolicy.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <random>

namespace sorvane {
namespace {

constexpr long nanosPerSecond = 1'000'000'000;
// How often a cancellable wait looks at its test.
constexpr long pollNanos = 50'000'000;

timespec now() {
    timespec time{};
    clock_gettime(CLOCK_BOOTTIME, &time);
    return time;
}

timespec plusNanos(timespec time, std::int64_t nanos) {
    // Carries whole seconds over: 900,000,000 + 200,000,000 ns becomes one more second and
    // 100,000,000 ns.
    const std::int64_t total = time.tv_nsec + nanos;
    time.tv_sec += static_cast<time_t>(total / nanosPerSecond);
    time.tv_nsec = static_cast<long>(total % nanosPerSecond);
    return time;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void sleepUntil(const timespec& deadline) {
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

} // namespace

bool RetryPolicy::isRetryable(int httpStatus) {
    return httpStatus == 429 || httpStatus == 502 || httpStatus == 503 || httpStatus == 504;
}

double RetryPolicy::delay(int repetition, double random) const {
    // The wait doubles with each repetition: base 2, jitter 0.5, repetition 3 and random 0.5 give
    // 8 + 0.5 × 4 = 10 seconds.
    const double wait = std::ldexp(baseDelay, repetition - 1);
    return wait + random * (jitter * wait);
}

void RetryPolicy::defaultSleep(double seconds, const CancelTest& isCancelled) {
    // Written as a negation so that NaN returns here too.
    if (!(seconds > 0))
        return;
    // About 292 years: longer waits are not meant and would overflow the nanosecond count.
    const double clamped = std::min(seconds, 9.2e9);
    const timespec deadline = plusNanos(now(), static_cast<std::int64_t>(clamped * nanosPerSecond));
    if (!isCancelled) {
        sleepUntil(deadline);
        return;
    }
    for (timespec current = now(); before(current, deadline); current = now()) {
        if (isCancelled())
            return;
        const timespec step = plusNanos(current, pollNanos);
        // The last step is cut to the deadline: a 120 ms wait wakes at about 50, 100 and 120 ms,
        // testing for cancellation before each step.
        sleepUntil(before(step, deadline) ? step : deadline);
    }
}

double RetryPolicy::defaultRandom() {
    std::random_device source;
    // Both bounds are included, and a double holds every integer up to 2^53 exactly, so the
    // conversion does not round.
    std::uniform_int_distribution<std::uint64_t> draw(0, std::uint64_t{1} << 53);
    return std::ldexp(static_cast<double>(draw(source)), -53);
}

} // namespace sorvane
