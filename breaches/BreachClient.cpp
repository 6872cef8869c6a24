/*
 * Checks one email address against the breach service and answers a report or the reason there is
 * none. The address is trimmed, lowercased and tested before anything is sent; the request then
 * runs under the retry policy, with one deadline over all tries and waits. Only the last outcome
 * is translated, first a transport failure, then the HTTP status, then the JSON body.
 */
#include "breaches/BreachClient.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/Unicode.hpp"

namespace sorvane {
namespace {

// The scalars of well-formed UTF-8; an ill-formed byte reads as U+FFFD, which is not white space.
std::vector<UChar32> scalars(std::string_view text) {
    std::vector<UChar32> out;
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t offset = 0; offset < length;) {
        UChar32 scalar = 0;
        // The macro moves offset past what it read, which is what ends the loop, and gives a
        // negative scalar for ill-formed bytes.
        U8_NEXT(data, offset, length, scalar);
        out.push_back(scalar < 0 ? 0xFFFD : scalar);
    }
    return out;
}

bool isWhiteSpace(UChar32 scalar) { return u_isUWhiteSpace(scalar) != 0; }

// Carries a transport failure as a plain value through the retry run, so the last failure can
// still be looked at afterwards.
struct Attempt {
    std::expected<TransportReply, TransportFailure> outcome;
};

} // namespace

BreachClient::BreachClient(std::shared_ptr<const JsonTransport> transport, std::string endpoint,
                           RetryPolicy retry, RetryPolicy::Sleep sleep, RetryPolicy::Random random,
                           std::chrono::milliseconds deadline)
    : transport_(std::move(transport)), endpoint_(std::move(endpoint)), retry_(retry),
      sleep_(std::move(sleep)), random_(std::move(random)), deadline_(deadline) {}

bool BreachClient::isValidEmail(std::string_view text) {
    const auto at = text.find('@');
    if (at == std::string_view::npos || text.find('@', at + 1) != std::string_view::npos) return false;
    if (at == 0) return false;
    // The limit counts characters as a reader sees them, not bytes.
    if (unicode::graphemeCount(text) > 254) return false;
    for (const UChar32 scalar : scalars(text)) {
        if (isWhiteSpace(scalar)) return false;
    }
    const std::string_view domain = text.substr(at + 1);
    return domain.find('.') != std::string_view::npos && !domain.starts_with('.') && !domain.ends_with('.');
}

std::string BreachClient::normalizedEmail(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    // Trim from the front, then from the back, by whole scalars.
    while (begin < end) {
        auto offset = static_cast<int32_t>(begin);
        UChar32 scalar = 0;
        U8_NEXT(data, offset, length, scalar);
        // An ill-formed byte stops the trimming and stays in the text.
        if (scalar < 0 || !isWhiteSpace(scalar)) break;
        begin = static_cast<std::size_t>(offset);
    }
    while (end > begin) {
        // U8_PREV steps offset back to the start of the scalar it read, so the new end cuts off
        // that whole scalar.
        auto offset = static_cast<int32_t>(end);
        UChar32 scalar = 0;
        U8_PREV(data, static_cast<int32_t>(begin), offset, scalar);
        if (scalar < 0 || !isWhiteSpace(scalar)) break;
        end = static_cast<std::size_t>(offset);
    }
    return unicode::lowercased(text.substr(begin, end - begin));
}

std::expected<BreachReport, BreachError> BreachClient::check(std::string_view email,
                                                             const CancelTest& isCancelled) const {
    // Normalizing comes first, so spaces around a pasted address do not make it invalid.
    const std::string address = normalizedEmail(email);
    if (!isValidEmail(address)) return std::unexpected(BreachError::invalidEmail);
    const std::map<std::string, std::string> body{{"email", address}};

    using Clock = std::chrono::steady_clock;
    // Fixed once before the first try, so retries share the time instead of each getting a new
    // allowance.
    const Clock::time_point end = Clock::now() + deadline_;
    const auto expired = [end] { return Clock::now() >= end; };
    // A try in flight and a wait between tries both end at the deadline.
    const CancelTest stop = [&] { return expired() || (isCancelled && isCancelled()); };
    const RetryPolicy::Sleep sleep = [&](double seconds) {
        // Measured when the wait begins. With 3 seconds left, a wait of 8 becomes 3; past the
        // deadline the negative rest becomes 0.
        const double left = std::chrono::duration<double>(end - Clock::now()).count();
        sleep_(std::max(0.0, std::min(seconds, left)));
    };

    // Never answers an error itself: failures travel inside Attempt, with a flag saying whether
    // another try is worthwhile. Among transport failures only unreachable sets it.
    const auto attempt = [&]() -> std::expected<RetryAttempt<Attempt>, std::monostate> {
        auto outcome = transport_->send(endpoint_, body, stop);
        bool again = false;
        if (outcome)
            again = RetryPolicy::isRetryable(outcome->status);
        else
            again = outcome.error() == TransportFailure::unreachable;
        return RetryAttempt<Attempt>{Attempt{std::move(outcome)}, again};
    };
    auto last = retry_.run(sleep, random_, attempt, stop);
    // Either the run ended without an outcome, or the last try got no reply.
    if (!last || !last->outcome) {
        // The caller's cancellation is asked for separately because stop also covers the deadline.
        // If both hold, cancellation wins and the answer is unavailable.
        const bool cancelled = isCancelled && isCancelled();
        return std::unexpected(!cancelled && expired() ? BreachError::timedOut : BreachError::unavailable);
    }

    const TransportReply& reply = *last->outcome;
    switch (reply.status) {
    case 200: break;
    case 400: return std::unexpected(BreachError::invalidEmail);
    case 429: return std::unexpected(BreachError::rateLimited);
    default: return std::unexpected(BreachError::unavailable);
    }
    try {
        const nlohmann::json json = nlohmann::json::parse(reply.body);
        // An empty array is a valid reply and gives a report without breaches.
        if (!json.is_array()) return std::unexpected(BreachError::unavailable);
        // One malformed breach throws and rejects the whole reply, rather than giving a shortened
        // list. The report carries the normalized address, not the text passed in.
        return BreachReport(address, json.get<std::vector<Breach>>());
    } catch (const nlohmann::json::exception&) {
        return std::unexpected(BreachError::unavailable);
    }
}

// The string is static, so the returned reference stays valid after the call.
const std::string& BreachClient::defaultEndpoint() {
    static const std::string endpoint = SORVANE_BREACH_ENDPOINT;
    return endpoint;
}

} // namespace sorvane
