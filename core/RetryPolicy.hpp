#pragma once

#include <expected>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/SizeCalculator.hpp"

namespace sorvane {

// The outcome of one try: its value and whether another try may help.
template <class T> struct RetryAttempt {
    T value;
    bool tryAgain = false;
};

// The calling task was cancelled before a try or during a wait.
struct RetryCancelled {
    friend bool operator==(RetryCancelled, RetryCancelled) = default;
};

template <class E> using RetryError = std::variant<RetryCancelled, E>;

// Repeats a request with exponential back-off and random jitter while its outcome asks for another try.
// Sleeping and randomness are handed in, so the loop can be driven without real waiting.
struct RetryPolicy {
    int maxRetries = 0;   // repetitions after the first try; 0 or less tries once
    double baseDelay = 0; // seconds before the first repetition, before jitter
    double jitter = 0;    // each wait is stretched by up to this fraction of itself

    using Sleep = std::function<void(double seconds)>;
    using Random = std::function<double()>; // from 0 to 1

    // 429, 502, 503 and 504: the server may answer a later try.
    [[nodiscard]] static bool isRetryable(int httpStatus);

    // The wait before repetition n (1 for the first), given a random r from 0 to 1.
    [[nodiscard]] double delay(int repetition, double random) const;

    // Runs the operation (returning std::expected<RetryAttempt<T>, E>) until it no longer asks for another
    // try or the retries are used up, and returns the value of the last try; running out is not an error.
    // Errors of the operation end the loop at once and are never retried. Cancellation is noticed before
    // the first try and after each wait, never during a try.
    template <class Operation>
    auto run(const Sleep& sleep, const Random& random, Operation&& operation,
             const CancelTest& isCancelled = {}) const {
        using Outcome = std::invoke_result_t<Operation&>;
        using T = decltype(std::declval<typename Outcome::value_type>().value);
        using E = typename Outcome::error_type;
        using Result = std::expected<T, RetryError<E>>;

        const auto cancelled = [&] { return isCancelled && isCancelled(); };
        if (cancelled())
            return Result(std::unexpect, RetryCancelled{});
        for (int repetitions = 0;; ++repetitions) {
            Outcome outcome = operation();
            if (!outcome)
                return Result(std::unexpect, std::in_place_index<1>, std::move(outcome.error()));
            if (!outcome->tryAgain || repetitions >= maxRetries)
                return Result(std::move(outcome->value));
            sleep(delay(repetitions + 1, random()));
            if (cancelled())
                return Result(std::unexpect, RetryCancelled{});
        }
    }

    // Waits on the clock that keeps counting while the machine sleeps; returns early, without saying so,
    // once the test reports cancellation.
    static void defaultSleep(double seconds, const CancelTest& isCancelled = {});

    // Uniform over the closed range 0 to 1 from the system's random source: k × 2^-53 for k in 0 … 2^53.
    [[nodiscard]] static double defaultRandom();

    friend bool operator==(const RetryPolicy&, const RetryPolicy&) = default;
};

} // namespace sorvane
