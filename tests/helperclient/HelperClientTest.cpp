/*
 * Drives HelperClient against a FakeHelper on a temporary socket, with a ServiceSubstitute in
 * place of the service manager. The fixture holds the socket path, the process folder and the
 * substitute, and client() builds a new HelperClient from them on each call. The function given to
 * FakeHelper runs on one worker thread per connection and plays one behaviour of a helper, such as
 * answering, staying silent or cutting a frame short. The tests then check what send, repair or
 * registration returned, and often the connection count or the recorded service calls.
 */
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "helperclient/HelperClient.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "helperprotocol/HelperNotice.hpp"
#include "helperprotocol/SorvaneHelperXPC.hpp"
#include "tests/helperclient/FakeHelper.hpp"
#include "tests/helperclient/ServiceSubstitute.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {

// GoogleTest finds PrintTo by argument-dependent lookup, which does not look into unnamed
// namespaces. These overloads therefore stand directly in sorvane, beside the types they print;
// moved below, they would be passed over and failures would print less readable values.
void PrintTo(const HelperClientError& error, std::ostream* out) {
    *out << "HelperClientError(" << static_cast<int>(error.kind());
    if (const auto* failed = std::get_if<HelperClientError::ConnectionFailed>(&error.payload))
        *out << ", " << failed->text;
    *out << ")";
}
void PrintTo(const HelperResponse& response, std::ostream* out) {
    *out << HelperCoding::encode(response);
}
void PrintTo(const HelperStatus& status, std::ostream* out) {
    *out << "HelperStatus(" << static_cast<int>(status.kind()) << ", " << status.message() << ")";
}

namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using testing::FakeHelper;
using ::testing::IsEmpty;
using testing::ServiceSubstitute;
using Clock = FramedSocket::Clock;
using Result = std::expected<HelperResponse, HelperClientError>;

std::string encoded(const HelperResponse& response) {
    return HelperCoding::encode(response);
}

// Answers every request with `reply`.
FakeHelper::Serve answer(std::string reply) {
    // The reply is captured by copy because the function runs on worker threads after answer() has
    // returned. A connection that closes without a request gets nothing written.
    return [reply](FramedSocket& socket, std::stop_token) {
        if (testing::receiveRequest(socket)) (void)socket.writeFrame(reply, Clock::now() + 5s);
    };
}

// Waits, as a helper that never answers does, until the client hangs up or the test ends.
void holdUntilClosed(FramedSocket& socket, const std::stop_token& stop) {
    char byte = 0;
    while (!stop.stop_requested()) {
        // MSG_PEEK looks without taking the byte out of the queue. A result of 0 means the client
        // closed its end, while EAGAIN and EWOULDBLOCK only mean that nothing has arrived yet, so
        // the loop goes on.
        const ssize_t got = ::recv(socket.fd(), &byte, 1, MSG_PEEK);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return;
        std::this_thread::sleep_for(5ms);
    }
}

// Polls up to 500 times with 10 ms between, about 5 seconds in all. The last call decides the
// result, so a predicate that has come true is called once more and must hold on being asked
// again.
template <class Predicate> bool eventually(Predicate done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(10ms);
    return done();
}

// Inside sorvane a plain `testing` means sorvane::testing, so GoogleTest's own names need the
// leading colons here.
class HelperClientTest : public ::testing::Test {
protected:
    HelperClientTest() {
        process.write("uid_map", "         0          0 4294967295\n");
        // The explicit length keeps the NUL separators: 14 characters and a NUL, then 13
        // characters and a NUL, make 29. No status file is written, so a test that wants a traced
        // process adds one itself.
        process.write("environ", std::string("HOME=/home/ada\0PATH=/usr/bin\0", 29));
    }
    // Each call makes a new client around whatever `service` points to at that moment, so a test
    // that wants another service state replaces `service` first. The same time-out applies to
    // every request, whatever its kind.
    std::unique_ptr<HelperClient> client(std::chrono::milliseconds timeout = 5s) {
        HelperClient::Options options;
        options.socketPath = socketPath;
        // The fake helper runs inside this test program, so the socket is served by the test's own
        // user.
        options.serverUid = ::getuid();
        options.timeoutFor = [timeout](const HelperRequest&) { return timeout; };
        options.repairPause = 1ms;
        options.process = process.path();
        return std::make_unique<HelperClient>(service, std::move(options));
    }

    // Must stay above socketPath, whose initializer uses it: members are initialized in the order
    // of their declaration.
    testing::TempDir dir;
    std::string socketPath = dir / "helper.sock";
    // This program's /proc folder as the helper sees it: started from the menu, nothing attached.
    testing::TempDir process;
    std::shared_ptr<ServiceSubstitute> service = std::make_shared<ServiceSubstitute>(ServiceStatus::enabled);
};

TEST_F(HelperClientTest, SendsOneEnvelopeAndHandsBackTheResponse) {
    // Set on the worker's thread and read on the test's, with get() waiting for it. It is declared
    // before the helper because the helper's destructor joins the workers that use it. A promise
    // takes one value only, so a second connection would throw instead of passing unnoticed.
    std::promise<std::string> received;
    FakeHelper helper(socketPath, [&](FramedSocket& socket, std::stop_token) {
        auto request = testing::receiveRequest(socket);
        received.set_value(request.value_or("<none>"));
        (void)socket.writeFrame(encoded(HelperResponse::pong(2)), Clock::now() + 5s);
    });
    EXPECT_EQ(client()->send(HelperRequest::ping()), Result(HelperResponse::pong(2)));
    // Both sides are parsed first, so key order and spacing do not matter, while a missing, extra
    // or changed field still fails.
    EXPECT_EQ(nlohmann::json::parse(received.get_future().get()),
              nlohmann::json::parse(R"({"version":2,"request":{"ping":{}},"notices":true})"));
    // The fake counts a connection before it starts the worker, so once a reply has come back the
    // count already includes it.
    EXPECT_EQ(helper.connections(), 1);
}

// Answers as the helper does, through the transport the helper uses.
class PingingEndpoint final : public SorvaneHelperXPC {
public:
    // Decoding comes first, since the version can only be read from an envelope that decoded; the
    // version is checked before the request itself. A ping gets a pong and every other request
    // gets taskFinished, which lets the test tell from the answer that the right request arrived.
    void handle(std::string request, const Reply& reply) override {
        const auto envelope = HelperCoding::decode<HelperEnvelope>(request);
        if (!envelope) return reply(encoded(HelperResponse::failure(HelperFailure::malformedRequest())));
        if (envelope->version != HelperConstants::protocolVersion) {
            return reply(encoded(HelperResponse::failure(
                HelperFailure::versionMismatch(HelperConstants::protocolVersion, envelope->version))));
        }
        reply(envelope->request == HelperRequest::ping() ? encoded(HelperResponse::pong(2))
                                                         : encoded(HelperResponse::taskFinished(0, "done")));
    }
};

TEST_F(HelperClientTest, TalksToTheHelpersSideOfTheTransport) {
    FakeHelper helper(socketPath, [](FramedSocket& socket, std::stop_token) {
        PingingEndpoint endpoint;
        (void)serveRequest(socket, endpoint, {5s, 5s, {}});
    });
    const auto talking = client();
    EXPECT_EQ(talking->send(HelperRequest::ping()), Result(HelperResponse::pong(2)));
    EXPECT_EQ(talking->send(HelperRequest::purgeMemory()), Result(HelperResponse::taskFinished(0, "done")));
    // The byte \xff is not valid UTF-8, so the path cannot be put into JSON. The client then sends
    // an empty frame, as UnencodableRequestIsSentAsNothing shows, and the endpoint fails to decode
    // it. The error thus comes from the helper's side and is not made up by the client.
    EXPECT_EQ(talking->send(HelperRequest::removeItems({"/var/cache/\xff"}, true)),
              Result(std::unexpected(HelperClientError::helper(HelperFailure::malformedRequest()))));
}

TEST_F(HelperClientTest, EveryAnswerOfTheHelperReachesTheCaller) {
    // Pairs each reply with what send must return. A failure becomes a helper error carrying the
    // same HelperFailure; other responses come through unchanged. Every row answers flushDNSCache,
    // so the client must not match the kind of response to the request, nor reject a pong that
    // names version 7.
    const std::vector<std::pair<HelperResponse, Result>> cases{
        {HelperResponse::pong(7), HelperResponse::pong(7)},
        {HelperResponse::items({{"/var/cache/x", false, 0, "protected"}}),
         HelperResponse::items({{"/var/cache/x", false, 0, "protected"}})},
        // A failed command is an answer, not an error.
        {HelperResponse::taskFinished(1, "failed"), HelperResponse::taskFinished(1, "failed")},
        {HelperResponse::failure(HelperFailure::versionMismatch(2, 1)),
         std::unexpected(HelperClientError::helper(HelperFailure::versionMismatch(2, 1)))},
        {HelperResponse::failure(HelperFailure::notAllowed("outside")),
         std::unexpected(HelperClientError::helper(HelperFailure::notAllowed("outside")))},
        {HelperResponse::failure(HelperFailure::notAuthorized("dismissed")),
         std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized("dismissed")))},
    };
    for (const auto& [reply, expected] : cases) {
        // Destroyed at the end of each round, which frees the path for the next fake to bind.
        FakeHelper helper(socketPath, answer(encoded(reply)));
        EXPECT_EQ(client()->send(HelperRequest::flushDNSCache()), expected) << encoded(reply);
    }
}

TEST_F(HelperClientTest, NotEnabledOpensNoConnection) {
    // This helper would answer a ping, so an error together with a count of zero shows that the
    // service state is checked before the socket is touched.
    FakeHelper helper(socketPath, answer(encoded(HelperResponse::pong(2))));
    // An error from the service manager itself counts like the four states that are not enabled:
    // the caller gets the same notEnabled, without the error's text.
    const std::vector<std::expected<ServiceStatus, ServiceError>> states{
        ServiceStatus::notRegistered, ServiceStatus::requiresApproval, ServiceStatus::notFound,
        ServiceStatus::unknown, std::unexpected(ServiceError{"no service manager"})};
    for (const auto& state : states) {
        service = std::make_shared<ServiceSubstitute>(state);
        EXPECT_EQ(client()->send(HelperRequest::ping()),
                  Result(std::unexpected(HelperClientError::notEnabled())));
    }
    EXPECT_EQ(helper.connections(), 0);
}

TEST_F(HelperClientTest, RepliesThatAreNoResponseAreBadResponses) {
    const auto bad = Result(std::unexpected(HelperClientError::badResponse()));
    // In order: an empty frame, text that is not JSON, a pong without its version, a name that
    // belongs to a request, and two responses in one object.
    for (const std::string reply : {"", "not json", R"({"pong":{}})", R"({"ping":{}})",
                                    R"({"pong":{"version":2},"items":{"_0":[]}})"}) {
        FakeHelper helper(socketPath, answer(reply));
        EXPECT_EQ(client()->send(HelperRequest::ping()), bad) << reply;
    }
    // A length beyond the reply cap is refused without reading on.
    FakeHelper oversized(socketPath, [](FramedSocket& socket, std::stop_token stop) {
        if (!testing::receiveRequest(socket)) return;
        // One byte over the cap, the smallest length that must be refused. The header is written
        // by hand, highest byte first, as the frame format has it, and no body follows.
        const std::uint32_t length = HelperConstants::maxReplyBytes + 1;
        const unsigned char header[4] = {
            static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
            static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
        (void)::send(socket.fd(), header, sizeof header, MSG_NOSIGNAL);
        // The connection stays open so that the length alone decides. If the helper hung up here,
        // the client could report a failed connection instead of a bad response.
        holdUntilClosed(socket, stop);
    });
    EXPECT_EQ(client()->send(HelperRequest::ping()), bad);
}

TEST_F(HelperClientTest, ConnectionFailures) {
    {
        // No fake is listening yet and the socket file does not exist, so connecting fails with
        // ENOENT, and the error must carry the system's text for it.
        const auto unreachable = client()->send(HelperRequest::ping());
        EXPECT_EQ(unreachable,
                  Result(std::unexpected(HelperClientError::connectionFailed(std::strerror(ENOENT)))));
    }
    {
        // The worker owns the socket, so returning from this function closes the connection
        // without a reply.
        FakeHelper closesEarly(
            socketPath, [](FramedSocket& socket, std::stop_token) { (void)testing::receiveRequest(socket); });
        const auto result = client()->send(HelperRequest::ping());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), HelperClientError::Kind::connectionFailed);
        // The hang-up must be noticed as such. A text of "timeout" would mean the client had sat
        // out its 5 seconds on a connection that was already closed.
        EXPECT_NE(std::get<HelperClientError::ConnectionFailed>(result.error().payload).text, "timeout");
    }
    {
        FakeHelper cutShort(socketPath, [](FramedSocket& socket, std::stop_token) {
            // The header announces 0x10, that is 16 bytes, but only the 4 bytes {"po follow before
            // the connection closes. The 8 bytes sent are header and fragment together. A frame
            // cut short counts as a failed connection, unlike a complete frame with unusable
            // content, which is a bad response.
            if (testing::receiveRequest(socket))
                (void)::send(socket.fd(), "\0\0\0\x10{\"po", 8, MSG_NOSIGNAL);
        });
        const auto result = client()->send(HelperRequest::ping());
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), HelperClientError::Kind::connectionFailed);
    }
}

TEST_F(HelperClientTest, RefusesASocketNotServedByTheHelpersUser) {
    std::atomic<bool> gotRequest{false};
    FakeHelper impostor(socketPath, [&](FramedSocket& socket, std::stop_token) {
        if (testing::receiveRequest(socket)) gotRequest = true;
    });
    HelperClient::Options options;
    options.socketPath = socketPath;
    // The fake serves as the test's own user, so any other number makes it a stranger to the
    // client. The options are built by hand because client() would set the matching uid.
    options.serverUid = ::getuid() + 1;
    const auto result =
        HelperClient(service, options).send(HelperRequest::removeItems({"/var/cache/x"}, false));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), HelperClientError::Kind::connectionFailed);
    // The client can return before the acceptor thread has taken the connection, so the count is
    // waited for. One connection is expected even though the server is refused: the client
    // connects, finds the wrong user and leaves without sending its request.
    EXPECT_TRUE(eventually([&] { return impostor.connections() == 1; }));
    EXPECT_FALSE(gotRequest) << "nothing is sent to a server of another user";
}

TEST_F(HelperClientTest, TimeOutEndsTheRequestAndDropsALateReply) {
    std::promise<bool> lateWriteFailed;
    FakeHelper slow(socketPath, [&](FramedSocket& socket, std::stop_token) {
        if (!testing::receiveRequest(socket)) return;
        // 300 ms lies well beyond the client's 60 ms, so the reply is written when the client has
        // already closed its end. The write must then fail, which shows that no late reply can be
        // taken for the answer to a later request.
        std::this_thread::sleep_for(300ms);
        lateWriteFailed.set_value(!socket.writeFrame(encoded(HelperResponse::pong(2)), Clock::now() + 1s));
    });
    EXPECT_EQ(client(60ms)->send(HelperRequest::ping()),
              Result(std::unexpected(HelperClientError::connectionFailed("timeout"))));
    EXPECT_TRUE(lateWriteFailed.get_future().get()) << "the client hung up at its time-out";
}

// While the helper says an administrator is being asked, the time-out stands still; once the approval
// is given it runs again, whole.
TEST_F(HelperClientTest, AnAwaitedApprovalDoesNotCountAgainstTheTimeOut) {
    // A notice travels as a frame of its own on the same connection, ahead of the reply. The
    // client therefore has to go on reading after it and must not treat it as the response.
    const auto notice = [](FramedSocket& socket, HelperNotice which) {
        (void)socket.writeFrame(HelperNotices::encode(which), Clock::now() + 5s);
    };
    FakeHelper approving(socketPath, [&](FramedSocket& socket, std::stop_token) {
        if (!testing::receiveRequest(socket)) return;
        notice(socket, HelperNotice::waitingForApproval);
        std::this_thread::sleep_for(6s); // twice the client's time-out
        notice(socket, HelperNotice::approved);
        (void)socket.writeFrame(encoded(HelperResponse::taskFinished(0, "done")), Clock::now() + 5s);
    });
    // If the time-out kept running during the approval, the client would give up after 3 seconds,
    // halfway through the helper's sleep, and return "timeout" instead of the response.
    EXPECT_EQ(client(3s)->send(HelperRequest::purgeMemory()), Result(HelperResponse::taskFinished(0, "done")));
}

TEST_F(HelperClientTest, OnceApprovedTheTimeOutRunsAgain) {
    FakeHelper silent(socketPath, [&](FramedSocket& socket, std::stop_token stop) {
        if (!testing::receiveRequest(socket)) return;
        (void)socket.writeFrame(HelperNotices::encode(HelperNotice::waitingForApproval), Clock::now() + 5s);
        (void)socket.writeFrame(HelperNotices::encode(HelperNotice::approved), Clock::now() + 5s);
        while (!stop.stop_requested()) std::this_thread::sleep_for(10ms);
    });
    // Both notices are sent back to back and nothing follows, so the request can only end through
    // the 200 ms that start again with the approval. If the pause were never lifted, send would
    // not return.
    EXPECT_EQ(client(200ms)->send(HelperRequest::purgeMemory()),
              Result(std::unexpected(HelperClientError::connectionFailed("timeout"))));
}

TEST_F(HelperClientTest, UnencodableRequestIsSentAsNothing) {
    std::promise<std::string> received;
    FakeHelper helper(socketPath, [&](FramedSocket& socket, std::stop_token) {
        received.set_value(testing::receiveRequest(socket).value_or("<none>"));
        (void)socket.writeFrame(encoded(HelperResponse::failure(HelperFailure::malformedRequest())),
                                Clock::now() + 5s);
    });
    // Neither \xff nor \xfe can occur in UTF-8, so the request has no JSON form. It still goes out
    // as a frame, and the helper's refusal is what the caller sees.
    EXPECT_EQ(client()->send(HelperRequest::removeItems({"/var/cache/\xff\xfe"}, false)),
              Result(std::unexpected(HelperClientError::helper(HelperFailure::malformedRequest()))));
    EXPECT_EQ(received.get_future().get(), "");
}

TEST_F(HelperClientTest, ConcurrentRequestsHaveTheirOwnConnectionsAndTimeOuts) {
    FakeHelper helper(socketPath, [](FramedSocket& socket, std::stop_token stop) {
        const auto request = testing::receiveRequest(socket);
        if (!request) return;
        // A purge is never answered and has to run into its time-out, while a ping is answered
        // after 200 ms. The worker holding the purge ends when the client hangs up.
        if (HelperCoding::decode<HelperEnvelope>(*request)->request.kind() ==
            HelperRequest::Kind::purgeMemory) {
            holdUntilClosed(socket, stop);
            return;
        }
        std::this_thread::sleep_for(200ms);
        (void)socket.writeFrame(encoded(HelperResponse::pong(2)), Clock::now() + 5s);
    });
    HelperClient::Options options;
    options.socketPath = socketPath;
    options.serverUid = ::getuid();
    // The ping's answer comes at 200 ms, four times the purge's limit but far within its own 5000
    // ms. If the two requests shared a deadline or a connection, the purge's end at 50 ms would
    // take the ping down with it.
    options.timeoutFor = [](const HelperRequest& request) {
        return request.kind() == HelperRequest::Kind::purgeMemory ? 50ms : 5000ms;
    };
    // Both threads call send on this one object, so send must not keep the state of a single
    // request in the client.
    HelperClient shared(service, options);
    auto purge = std::async(std::launch::async, [&] { return shared.send(HelperRequest::purgeMemory()); });
    auto ping = std::async(std::launch::async, [&] { return shared.send(HelperRequest::ping()); });
    EXPECT_EQ(purge.get(), Result(std::unexpected(HelperClientError::connectionFailed("timeout"))));
    EXPECT_EQ(ping.get(), Result(HelperResponse::pong(2)));
    EXPECT_EQ(helper.connections(), 2);
}

// The listing opens a descriptor of its own and counts it too. That happens on each call, so it
// cancels out when two counts are compared.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST_F(HelperClientTest, ReplyRacingTheDeadlineEndsTheRequestOnceAndLeaksNothing) {
    // Taken before the fake and the client exist. The inner block destroys both, joining the
    // workers and closing their sockets, before the second count; without it, descriptors still in
    // use would look like leaks.
    const std::size_t before = openDescriptors();
    {
        FakeHelper helper(socketPath, [](FramedSocket& socket, std::stop_token) {
            if (!testing::receiveRequest(socket)) return;
            // The helper's delay equals the client's time-out, so reply and deadline fall close
            // together and either may win. Both outcomes are accepted, but no third one: a result
            // is the whole pong, and an error is exactly "timeout".
            std::this_thread::sleep_for(20ms);
            (void)socket.writeFrame(encoded(HelperResponse::pong(2)), Clock::now() + 1s);
        });
        const auto racing = client(20ms);
        for (int i = 0; i < 25; ++i) {
            const auto result = racing->send(HelperRequest::ping());
            if (result) {
                EXPECT_EQ(*result, HelperResponse::pong(2));
            } else {
                EXPECT_EQ(result.error(), HelperClientError::connectionFailed("timeout"));
            }
        }
        // 25 requests make 25 connections, so a request that timed out was not tried again.
        EXPECT_EQ(helper.connections(), 25);
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST(HelperClientTimeouts, ByRequest) {
    using std::chrono::seconds;
    // The fixture's client() puts its own time-outs in place of these, so a changed duration would
    // show up here and not in the tests above. Requests that remove things get 600 seconds, the
    // three long maintenance jobs 300, and the others listed 15.
    const std::vector<std::pair<HelperRequest, seconds>> cases{
        {HelperRequest::removeItems({}, false), seconds(600)},
        {HelperRequest::removeLaunchItem("/p", true), seconds(600)},
        {HelperRequest::reindexSpotlight(), seconds(300)},
        {HelperRequest::runPeriodicScripts(), seconds(300)},
        {HelperRequest::thinLocalSnapshots(), seconds(300)},
        {HelperRequest::ping(), seconds(15)},
        {HelperRequest::flushDNSCache(), seconds(15)},
        {HelperRequest::purgeMemory(), seconds(15)},
        {HelperRequest::readDriveHealth(), seconds(15)},
    };
    for (const auto& [request, timeout] : cases) EXPECT_EQ(HelperClient::timeoutFor(request), timeout);
}

TEST(HelperClientStatus, MapsTheServiceManagersWord) {
    // Two states share notInstalled, and unknown is treated like an error, with the word itself as
    // its message. Between the two errors the cause decides, not the text: noServiceManager gives
    // unsupported, and an error without that cause gives unavailable.
    const std::vector<std::pair<std::expected<ServiceStatus, ServiceError>, HelperStatus>> cases{
        {ServiceStatus::notRegistered, HelperStatus::notInstalled()},
        {ServiceStatus::enabled, HelperStatus::enabled()},
        {ServiceStatus::requiresApproval, HelperStatus::requiresApproval()},
        {ServiceStatus::notFound, HelperStatus::notInstalled()},
        {ServiceStatus::unknown, HelperStatus::unavailable("unknown")},
        {std::unexpected(ServiceError{"systemctl did not answer in time"}),
         HelperStatus::unavailable("systemctl did not answer in time")},
        {std::unexpected(ServiceError{"no systemd", ServiceError::Cause::noServiceManager}),
         HelperStatus::unsupported("no systemd")},
    };
    for (const auto& [state, expected] : cases) {
        HelperClient client(std::make_shared<ServiceSubstitute>(state), {});
        EXPECT_EQ(client.status(), expected);
    }
    // The message takes part in the comparison, so the rows above check the texts as well as the
    // kinds.
    EXPECT_NE(HelperStatus::unavailable("a"), HelperStatus::unavailable("b"));
    EXPECT_FALSE(HelperStatus::unsupported("a").canBeTurnedOn());
    EXPECT_TRUE(HelperStatus::unavailable("a").canBeTurnedOn());
}

TEST_F(HelperClientTest, RegisterOpensApprovalOnlyWhenItIsAwaited) {
    service = std::make_shared<ServiceSubstitute>(ServiceStatus::notRegistered);
    service->registerError = ServiceError{"The administrator approval was dismissed."};
    EXPECT_EQ(client()->registerHelper().error(), *service->registerError);
    // The same substitute serves the whole test and its record is not cleared, so each list holds
    // every call made up to that point. Here the failed registration must not have opened the
    // approval settings.
    EXPECT_THAT(service->calls(), ElementsAre("register"));

    service->registerError.reset();
    // Registration succeeds but leaves the service waiting for approval, the one outcome in this
    // test that must open the settings.
    service->afterRegister = ServiceStatus::requiresApproval;
    EXPECT_TRUE(client()->registerHelper());
    EXPECT_THAT(service->calls(), ElementsAre("register", "register", "openApprovalSettings"));

    service->afterRegister = ServiceStatus::enabled;
    EXPECT_TRUE(client()->registerHelper());
    EXPECT_THAT(service->calls(), ElementsAre("register", "register", "openApprovalSettings", "register"));

    service->unregisterError = ServiceError{"busy"};
    EXPECT_EQ(client()->unregisterHelper().error(), ServiceError{"busy"});
}

TEST_F(HelperClientTest, RepairOfAHelperThatIsNotEnabledChangesNothing) {
    service = std::make_shared<ServiceSubstitute>(ServiceStatus::requiresApproval);
    FakeHelper helper(socketPath, answer(encoded(HelperResponse::pong(2))));
    EXPECT_FALSE(client()->repair());
    // The substitute does not record status queries, so an empty list means that nothing was
    // registered, unregistered or opened.
    EXPECT_THAT(service->calls(), IsEmpty());
    EXPECT_EQ(helper.connections(), 0);
}

TEST_F(HelperClientTest, RepairOfAnAnsweringHelperOnlyPings) {
    FakeHelper helper(socketPath, answer(encoded(HelperResponse::pong(1))));
    EXPECT_TRUE(client()->repair()) << "the pong's version is not compared";
    EXPECT_THAT(service->calls(), IsEmpty());
    EXPECT_EQ(helper.connections(), 1);
}

TEST_F(HelperClientTest, RepairReRegistersASilentHelper) {
    struct Case {
        std::string name;
        int answersFrom; // the first connection that gets a pong; 0: none
        ServiceStatus afterRegister;
        bool failRegistration;
        bool expected;
        std::vector<std::string> calls;
        int connections;
    };
    // In the first row the ping on connection 1 gets no reply, so repair unregisters, registers
    // and pings again; connection 2 reaches answersFrom 2, gets a pong, and repair returns true.
    // In the row that needs approval, registering leaves the service not enabled, so the settings
    // are opened and no second ping follows: one connection, and false.
    const std::vector<Case> cases{
        {"answers after re-registering",
         2,
         ServiceStatus::enabled,
         false,
         true,
         {"unregister", "register"},
         2},
        {"stays silent", 0, ServiceStatus::enabled, false, false, {"unregister", "register"}, 2},
        {"needs approval",
         2,
         ServiceStatus::requiresApproval,
         false,
         false,
         {"unregister", "register", "openApprovalSettings"},
         1},
        // Errors of the service manager are not the repair's answer; the second ping is.
        {"service manager errors", 2, ServiceStatus::enabled, true, true, {"unregister", "register"}, 2},
    };
    for (const auto& c : cases) {
        service = std::make_shared<ServiceSubstitute>(ServiceStatus::enabled);
        service->afterRegister = c.afterRegister;
        if (c.failRegistration) {
            // Both failures leave the substitute's state at enabled, so the second ping is still
            // sent and its pong makes the repair succeed.
            service->unregisterError = ServiceError{"no"};
            service->registerError = ServiceError{"no"};
        }
        // Outlives the inner block, whose end joins the workers that count with it.
        std::atomic<int> served{0};
        {
            FakeHelper helper(socketPath, [&](FramedSocket& socket, std::stop_token) {
                // Numbered from 1, and counted before the request is read, so a connection that
                // gets no answer moves the number on too. With answersFrom 2, the first is closed
                // unanswered and the second gets the pong.
                const int number = ++served;
                if (testing::receiveRequest(socket) && c.answersFrom != 0 && number >= c.answersFrom) {
                    (void)socket.writeFrame(encoded(HelperResponse::pong(2)), Clock::now() + 5s);
                }
            });
            EXPECT_EQ(client()->repair(), c.expected) << c.name;
            EXPECT_EQ(service->calls(), c.calls) << c.name;
            EXPECT_EQ(helper.connections(), c.connections) << c.name;
        }
    }
}

TEST_F(HelperClientTest, RepairLeavesAloneAHelperThatTurnsThisProgramAway) {
    // A nonzero TracerPid marks the process as traced. The fixture's uid_map and environ stay
    // acceptable, so this is the only ground for a refusal.
    process.write("status", "Name:\tSorvane\nTracerPid:\t4242\n");
    // The helper's way with a program it turns away: the connection ends with no reply.
    FakeHelper helper(socketPath,
                      [](FramedSocket& socket, std::stop_token) { (void)testing::receiveRequest(socket); });
    // On the wire this looks just like the silent helper of the previous test: a request, then a
    // close without a reply. The process folder makes the difference, since registering again
    // cannot help while the helper refuses this program.
    EXPECT_FALSE(client()->repair());
    EXPECT_THAT(service->calls(), IsEmpty()) << "nothing is unregistered or registered again";
    EXPECT_EQ(helper.connections(), 1);
    EXPECT_EQ(client()->refusal(), (ClientRefusal{ClientRefusal::Reason::traced, {}}));
}

} // namespace
} // namespace sorvane
