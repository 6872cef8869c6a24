#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "breaches/Breach.hpp"
#include "breaches/JsonTransport.hpp"
#include "core/RetryPolicy.hpp"

namespace sorvane {

// Asks the breach-lookup service about one e-mail address. Keeps nothing between checks, so any number
// may run at once on worker threads; sleeping and randomness are handed in for the retries.
class BreachClient {
public:
    // Every try and every wait of one check together: a service that never answers holds the page no
    // longer than this.
    static constexpr std::chrono::milliseconds kDeadline{30'000};

    BreachClient(std::shared_ptr<const JsonTransport> transport, std::string endpoint, RetryPolicy retry,
                 RetryPolicy::Sleep sleep, RetryPolicy::Random random,
                 std::chrono::milliseconds deadline = kDeadline);

    // The address test, on the text exactly as given: one "@", a local part, at most 254 characters, no
    // white space, a dot in the domain that neither begins nor ends it.
    [[nodiscard]] static bool isValidEmail(std::string_view text);

    // What a check sends: the text without white space at either end, in lower case. The field, the check
    // button and the check all use it, so they never disagree about an address.
    [[nodiscard]] static std::string normalizedEmail(std::string_view text);

    // Normalises and tests the address, then asks the service, retrying busy answers and failed
    // connections, until the deadline (`timedOut`). Nothing is sent for an address that fails the test.
    [[nodiscard]] std::expected<BreachReport, BreachError> check(std::string_view email,
                                                               const CancelTest& isCancelled = {}) const;

    // "https://<the build's lookup host>/api/breaches".
    [[nodiscard]] static const std::string& defaultEndpoint();

private:
    std::shared_ptr<const JsonTransport> transport_;
    std::string endpoint_;
    RetryPolicy retry_;
    RetryPolicy::Sleep sleep_;
    RetryPolicy::Random random_;
    std::chrono::milliseconds deadline_;
};

} // namespace sorvane
