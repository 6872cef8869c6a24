/*
 * Drives the breach lookup client against transports that never touch a network. Most tests go
 * through a harness that scripts the replies, records the requests, and replaces sleeping and
 * randomness with a list of waits and a constant, so retry times can be compared exactly. The
 * deadline test uses real time instead, with a transport that returns only once it is told to
 * stop. Other tests check address validation, the JSON form of a record and the default endpoint.
 */
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "breaches/BreachClient.hpp"

namespace sorvane {
namespace {

// Answers from a script, one entry per request, and keeps every request.
class ScriptedTransport final : public JsonTransport {
public:
    explicit ScriptedTransport(std::vector<std::expected<TransportReply, TransportFailure>> script)
        : script_(script.begin(), script.end()) {}

    // The interface makes this const, so the request log and the remaining script are mutable. A
    // request is logged before its outcome is chosen, so failed tries count too.
    std::expected<TransportReply, TransportFailure> send(const std::string& url,
                                                         const std::map<std::string, std::string>& body,
                                                         const CancelTest&) const override {
        sent.push_back({url, body});
        if (script_.empty()) return std::unexpected(TransportFailure::unreachable);
        auto next = script_.front();
        // The last entry is never removed, so a script of one 429 answers all four tries of a
        // check.
        if (script_.size() > 1) script_.pop_front();
        return next;
    }

    struct Request {
        std::string url;
        std::map<std::string, std::string> body;
    };
    mutable std::vector<Request> sent;

private:
    mutable std::deque<std::expected<TransportReply, TransportFailure>> script_;
};

// Two records share a date to show how ties are ordered, the newest is not first, one data class
// is in capitals, and one record has a key the client does not know.
const std::string kRecords = R"([
  {"name":"Old","title":"Old Shop","domain":"old.example","date":"2015-03-01","dataClasses":["Email addresses"],"count":10},
  {"name":"New","title":"New Forum","domain":"new.example","date":"2021-07-09","dataClasses":["PASSWORDS"],"count":20,"extra":true},
  {"name":"OldToo","title":"Old Too","domain":"too.example","date":"2015-03-01","dataClasses":[],"count":30}
])";

// The client's wait callback writes to waits through this, so waits is declared before client and
// a harness must stay where it was built. The transport is shared so that tests can read its log
// while the client holds it.
struct Harness {
    explicit Harness(std::vector<std::expected<TransportReply, TransportFailure>> script)
        : transport(std::make_shared<ScriptedTransport>(std::move(script))),
          client(transport, "https://lookup.test/api/breaches", RetryPolicy{3, 0.5, 0.25},
                 [this](double seconds) { waits.push_back(seconds); }, [] { return 1.0; }) {}

    std::shared_ptr<ScriptedTransport> transport;
    std::vector<double> waits;
    BreachClient client;
};

// The default body is a valid empty list, so a plain 200 means an address without breaches.
TransportReply reply(int status, std::string body = "[]") { return {status, std::move(body)}; }

TEST(BreachClient, AddressTest) {
    // The suffix has 5 characters, leaving 249 for the local part: 254 in total is the longest
    // address accepted, and one more letter makes 255, which is refused.
    const std::string longLocal(254 - std::string("@b.co").size(), 'a');
    // A double dot inside the domain passes, but a dot at either end of it does not. Surrounding
    // white space is refused here, while check() trims it before validating.
    const struct {
        std::string text;
        bool valid;
    } cases[] = {
        {"me@example.com", true},
        {"Me.Name+tag@Example..com", true},
        {"名字@例子.中国", true},
        {"a@b@c.com", false},
        {"@example.com", false},
        {"me@example", false},
        {"me@.example.com", false},
        {"me@example.com.", false},
        {"me @example.com", false},
        {"me\t@example.com", false},
        {"me@example.com\n", false},
        {longLocal + "@b.co", true},
        {longLocal + "a@b.co", false},
    };
    for (const auto& c : cases) EXPECT_EQ(BreachClient::isValidEmail(c.text), c.valid) << c.text;
}

TEST(BreachClient, SendsTheTrimmedLowerCasedAddressAndOrdersNewestFirst) {
    Harness h({reply(200, kRecords)});
    const auto report = h.client.check("  Me@Example.COM\n");
    ASSERT_TRUE(report.has_value());
    ASSERT_EQ(h.transport->sent.size(), 1u);
    EXPECT_EQ(h.transport->sent[0].url, "https://lookup.test/api/breaches");
    EXPECT_EQ(h.transport->sent[0].body, (std::map<std::string, std::string>{{"email", "me@example.com"}}));
    EXPECT_EQ(report->email, "me@example.com");
    std::vector<std::string> names;
    for (const auto& breach : report->breaches) names.push_back(breach.name);
    // The 2021 record moves to the front, and the two from 2015 stay in the order they arrived.
    EXPECT_EQ(names, (std::vector<std::string>{"New", "Old", "OldToo"}));
    // The class arrived as PASSWORDS, so the match must ignore case.
    ASSERT_EQ(report->passwordBreaches().size(), 1u);
    EXPECT_EQ(report->passwordBreaches()[0].name, "New");
}

TEST(BreachClient, InvalidAddressesSendNothing) {
    for (const char* text : {"a@b@c.com", "@x.com", "me@example", "me @x.com"}) {
        // The script holds a usable reply, so an empty log shows the address was refused before
        // the transport was reached.
        Harness h({reply(200)});
        EXPECT_EQ(h.client.check(text).error(), BreachError::invalidEmail) << text;
        EXPECT_TRUE(h.transport->sent.empty());
    }
}

TEST(BreachClient, RetriesBusyAnswersAndFailuresThenMapsTheLastOne) {
    using Script = std::vector<std::expected<TransportReply, TransportFailure>>;
    // 429, 503 and an unreachable service are tried again, up to three retries after the first
    // request. Other failures end the check after one request, since a malformed or oversized
    // reply is not asked for twice. An empty error means success.
    const struct {
        const char* name;
        Script script;
        std::size_t requests;
        std::optional<BreachError> error;
    } cases[] = {
        {"429 three times, then 200", {reply(429), reply(429), reply(429), reply(200)}, 4, std::nullopt},
        {"429 throughout", {reply(429)}, 4, BreachError::rateLimited},
        {"503 throughout", {reply(503)}, 4, BreachError::unavailable},
        {"no connection throughout", {std::unexpected(TransportFailure::unreachable)}, 4, BreachError::unavailable},
        {"400 at once", {reply(400)}, 1, BreachError::invalidEmail},
        {"401 at once", {reply(401)}, 1, BreachError::unavailable},
        {"500 at once", {reply(500)}, 1, BreachError::unavailable},
        {"not HTTP", {reply(0)}, 1, BreachError::unavailable},
        {"too large, not retried", {std::unexpected(TransportFailure::tooLarge)}, 1, BreachError::unavailable},
        {"an object, not a list", {reply(200, R"({"name":"x"})")}, 1, BreachError::unavailable},
        {"a record without count",
         {reply(200, R"([{"name":"a","title":"b","domain":"c","date":"d","dataClasses":[]}])")}, 1,
         BreachError::unavailable},
        {"a count that is text",
         {reply(200, R"([{"name":"a","title":"b","domain":"c","date":"d","dataClasses":[],"count":"3"}])")}, 1,
         BreachError::unavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(c.script);
        const auto report = h.client.check("me@example.com");
        EXPECT_EQ(h.transport->sent.size(), c.requests);
        if (c.error) {
            ASSERT_FALSE(report.has_value());
            EXPECT_EQ(report.error(), *c.error);
        } else {
            ASSERT_TRUE(report.has_value());
            EXPECT_TRUE(report->breaches.empty());
        }
        // Waits double from half a second, each stretched by the full jitter here.
        const std::vector<double> expected{0.625, 1.25, 2.5};
        // With the random source fixed at 1.0, the first wait is 0.5 * (1 + 0.25) = 0.625, then
        // 1.25 and 2.5. There is one wait between two requests, so four requests use all three and
        // a single request uses none.
        EXPECT_EQ(h.waits, std::vector<double>(expected.begin(), expected.begin() + (c.requests - 1)));
    }
}

TEST(BreachClient, CancelledBeforeTheFirstTrySendsNothing) {
    Harness h({reply(200)});
    EXPECT_EQ(h.client.check("me@example.com", [] { return true; }).error(), BreachError::unavailable);
    EXPECT_TRUE(h.transport->sent.empty());
}

// A service that takes every connection and never answers: each try lasts until it is told to stop.
class SilentTransport final : public JsonTransport {
public:
    // Returns only when the cancel test says so, so the client must build its deadline into the
    // test it passes down; otherwise the check would never end.
    std::expected<TransportReply, TransportFailure> send(const std::string&,
                                                         const std::map<std::string, std::string>&,
                                                         const CancelTest& isCancelled) const override {
        ++tries;
        while (!isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return std::unexpected(TransportFailure::unreachable);
    }
    mutable std::atomic<int> tries{0};
};

TEST(BreachClient, ASilentServiceEndsTheCheckAtItsDeadlineAndTheUserAtOnce) {
    using namespace std::chrono_literals;
    auto silent = std::make_shared<SilentTransport>();
    std::vector<double> waits;
    // The last argument is the deadline for the whole check. The wait callback only records, so
    // the time measured below is spent inside the transport.
    const BreachClient client(
        silent, "https://lookup.test/api/breaches", RetryPolicy{3, 0.5, 0.25},
        [&waits](double seconds) { waits.push_back(seconds); }, [] { return 1.0; }, 150ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.check("me@example.com").error(), BreachError::timedOut);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 2s);
    // The first try used the whole deadline: nothing was left to wait for.
    EXPECT_EQ(silent->tries, 1);
    // One wait is still requested after the failed try, but its 0.625 seconds are cut to the time
    // left, which is zero.
    EXPECT_EQ(waits, std::vector<double>{0.0});

    // Stopped by the user before the deadline, it is no time-out.
    std::atomic<bool> stop{false};
    // check() blocks this thread, so the stop has to come from another one, and the flag is atomic
    // because both threads use it.
    std::thread user([&stop] {
        std::this_thread::sleep_for(20ms);
        stop = true;
    });
    EXPECT_EQ(BreachClient(
                  silent, "https://lookup.test/api/breaches", RetryPolicy{3, 0.5, 0.25}, [](double) {},
                  [] { return 1.0; })
                  .check("me@example.com", [&stop] { return stop.load(); })
                  .error(),
              BreachError::unavailable);
    // Joined before stop goes out of scope; destroying a thread that is still joinable would
    // terminate the program.
    user.join();
}

TEST(BreachClient, RecordsRoundTripWithExactlyTheirSixKeys) {
    const Breach breach{"n", "t", "d.example", "2020-01-01", {"Passwords", "Names"}, 7};
    const nlohmann::json json = breach;
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json.get<Breach>(), breach);
    // A null title must be rejected with an exception, not read as an empty text.
    nlohmann::json withNull = json;
    withNull["title"] = nullptr;
    EXPECT_THROW((void)withNull.get<Breach>(), nlohmann::json::exception);
}

TEST(BreachClient, DefaultEndpointIsHttpsOnTheLookupPath) {
    // Only the scheme and the end of the path are fixed here, so the host can change without
    // breaking the test.
    const std::string& endpoint = BreachClient::defaultEndpoint();
    EXPECT_TRUE(endpoint.starts_with("https://"));
    EXPECT_TRUE(endpoint.ends_with("/api/breaches"));
}

} // namespace
} // namespace sorvane
