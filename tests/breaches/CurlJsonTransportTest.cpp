/*
 * Drives a CurlJsonTransport against a LoopbackServer on this machine, so the requests cross a
 * real socket. The tests script one reply, post a small email object, then look at what came back
 * and, where it matters, at the raw request the server kept. An HTTP answer of any tested status
 * is a value, while a timeout, an oversized body or a refused scheme is a TransportFailure.
 */
#include <string>

#include <gtest/gtest.h>

#include "breaches/CurlJsonTransport.hpp"
#include "tests/breaches/LoopbackServer.hpp"

namespace sorvane {
namespace {

using testing::LoopbackServer;

// The loopback server speaks plain HTTP, so httpsOnly has to be off here.
CurlJsonTransport loopbackTransport(long timeoutSeconds = 20) {
    return CurlJsonTransport({.httpsOnly = false, .timeoutSeconds = timeoutSeconds, .maxReplyBytes = 4 * 1024 * 1024});
}

TEST(CurlJsonTransport, PostsTheObjectWithJsonHeaders) {
    LoopbackServer server(LoopbackServer::reply(200, "[]"));
    const auto reply = loopbackTransport().send(server.url("/api/breaches"), {{"email", "me@example.com"}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "[]");
    // The server stores a request before it answers it, so the request is already there once a
    // reply has arrived.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests[0];
    EXPECT_TRUE(request.starts_with("POST /api/breaches HTTP/1.1\r\n")) << request;
    EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\nAccept: application/json\r\n"), std::string::npos);
    EXPECT_TRUE(request.ends_with("\r\n\r\n{\"email\":\"me@example.com\"}")) << request;
}

TEST(CurlJsonTransport, PassesEveryStatusOn) {
    for (const int status : {400, 429, 503}) {
        LoopbackServer server(LoopbackServer::reply(status, "{}"));
        const auto reply = loopbackTransport().send(server.url("/api/breaches"), {{"email", "a@b.co"}});
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(reply->status, status);
    }
}

TEST(CurlJsonTransport, RedirectsAreNotFollowed) {
    LoopbackServer server("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/elsewhere\r\nContent-Length: 0\r\n"
                          "Connection: close\r\n\r\n");
    const auto reply = loopbackTransport().send(server.url("/api/breaches"), {{"email", "a@b.co"}});
    ASSERT_TRUE(reply.has_value());
    // The redirect points to port 1, not to this server, so the status shows that it was not
    // followed.
    EXPECT_EQ(reply->status, 302);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(CurlJsonTransport, ASilentServerTimesOut) {
    LoopbackServer server("");
    const auto reply = loopbackTransport(1).send(server.url("/api/breaches"), {{"email", "a@b.co"}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), TransportFailure::unreachable);
}

TEST(CurlJsonTransport, AnOversizedReplyIsRefused) {
    // One byte over the limit: 4,194,305 against 4,194,304.
    LoopbackServer server(LoopbackServer::reply(200, std::string(4 * 1024 * 1024 + 1, ' ')));
    const auto reply = loopbackTransport().send(server.url("/api/breaches"), {{"email", "a@b.co"}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), TransportFailure::tooLarge);
}

TEST(CurlJsonTransport, PlainHttpIsNeverUsedByDefault) {
    LoopbackServer server(LoopbackServer::reply(200, "[]"));
    const auto reply = CurlJsonTransport().send(server.url("/api/breaches"), {{"email", "a@b.co"}});
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), TransportFailure::refused);
    // The refusal comes before anything is sent.
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace sorvane
