/*
 * Runs frames over real Unix sockets, from the raw bytes on the wire up to one served request.
 * Most tests hold one end as a FramedSocket or listener and drive the other as a bare descriptor,
 * which lets them send headers that are wrong, cut short or split between processes. The calls
 * that may wait take an absolute deadline, made by in(), so a broken peer gives a timeout and not
 * a hang. The last tests hand a connected pair to serveRequest() with an endpoint that records
 * what it was given.
 */
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <set>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/HelperConstants.hpp"
#include "helperprotocol/LocalListener.hpp"
#include "helperprotocol/SorvaneHelperXPC.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {

// Kept outside the unnamed namespace so that GoogleTest's lookup by argument type reaches it and
// failures show the text.
void PrintTo(const SocketError& error, std::ostream* out) {
    *out << error.description();
}

namespace {

using namespace std::chrono_literals;
using Clock = FramedSocket::Clock;

// The result is a fixed point in time, so call it right where the wait begins; one kept for later
// has partly run out.
Clock::time_point in(std::chrono::milliseconds duration) {
    return Clock::now() + duration;
}

// The first end speaks in frames and the second stays a bare descriptor for raw bytes. Each end
// closes its descriptor when it goes out of scope.
std::pair<FramedSocket, UniqueFd> connectedPair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {FramedSocket(UniqueFd(fds[0])), UniqueFd(fds[1])};
}

// A socket file as a crashed listener leaves it: bound, closed, nobody listening.
void makeStaleSocket(const std::string& path) {
    // Closing a bound Unix socket does not remove its file, so when fd goes out of scope the path
    // stays behind with nobody listening. The zeroed address and the "- 1" in the copy keep the
    // path null-terminated.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

// Everything must go out in one write. The tests write before anyone reads, so the bytes also have
// to fit in the socket's buffer or the call would block.
void writeRaw(const UniqueFd& fd, std::string_view bytes) {
    ASSERT_EQ(::write(fd.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(FramedSocket, MessagesCrossARealSocketWhole) {
    testing::TempDir dir;
    const std::string path = dir / "helper.sock";
    auto listener = LocalListener::bind(path, 0600);
    ASSERT_TRUE(listener) << listener.error().description();
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600));

    // Larger than the socket buffers, so both sides must wait for each other part by part.
    const std::string large(3 << 20, 'x');
    // Declared after the listener and the text, so the thread is joined before they are destroyed.
    // If the client side stops early, the five-second deadlines keep that join from waiting
    // forever.
    std::jthread server([&] {
        auto connection = listener->accept(in(5s));
        ASSERT_TRUE(connection);
        const auto peer = connection->peer();
        ASSERT_TRUE(peer);
        // Client and server are threads of one process, so the peer's ids must be our own.
        EXPECT_EQ(peer->pid, ::getpid());
        EXPECT_EQ(peer->uid, ::getuid());
        for (int i = 0; i < 2; ++i) {
            auto message = connection->readFrame(4 << 20, in(5s));
            ASSERT_TRUE(message) << message.error().description();
            ASSERT_TRUE(connection->writeFrame(*message, in(5s)));
        }
    });
    auto client = FramedSocket::connect(path, in(5s));
    ASSERT_TRUE(client) << client.error().description();
    // The empty message is a frame with a header and no body, and it must come back as an empty
    // string and not as a closed connection.
    for (const std::string& message : {large, std::string()}) {
        ASSERT_TRUE(client->writeFrame(message, in(5s)));
        const auto echoed = client->readFrame(4 << 20, in(5s));
        ASSERT_TRUE(echoed) << echoed.error().description();
        EXPECT_EQ(*echoed, message);
    }
}

TEST(FramedSocket, LengthIsFourBytesBigEndian) {
    auto [socket, peer] = connectedPair();
    ASSERT_TRUE(socket.writeFrame("abc", in(1s)));
    char bytes[8] = {};
    // Four header bytes and three of text make seven; the buffer holds eight, so a stray extra
    // byte would show.
    ASSERT_EQ(::read(peer.get(), bytes, sizeof bytes), 7);
    EXPECT_EQ(std::string_view(bytes, 7), std::string_view("\0\0\0\3abc", 7));

    // The bytes 00 01 00 02 mean 1 * 65536 + 2 = 65538, which a reader using the other byte order
    // would get wrong. The limit passed below is the same number, so a frame of exactly the limit
    // is accepted.
    writeRaw(peer, std::string_view("\x00\x01\x00\x02", 4));
    writeRaw(peer, std::string(65538, 'y'));
    const auto read = socket.readFrame(65538, in(1s));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 65538u);
}

TEST(FramedSocket, ReaderFailures) {
    {
        auto [socket, peer] = connectedPair();
        // The header says 16777217, one more than the limit of 16 << 20 = 16777216. No body
        // follows, so the refusal must come from the header alone; waiting for the body would end
        // in a timeout.
        writeRaw(peer, std::string_view("\x01\x00\x00\x01", 4));
        EXPECT_EQ(socket.readFrame(16 << 20, in(1s)).error(), SocketError::tooLarge());
    }
    {
        auto [socket, peer] = connectedPair();
        // Five bytes are promised and two arrive before the end, which is an error and never a
        // short frame.
        writeRaw(peer, std::string_view("\0\0\0\5ab", 6));
        peer.reset();
        EXPECT_EQ(socket.readFrame(100, in(1s)).error(), SocketError::closed());
    }
    {
        auto [socket, peer] = connectedPair();
        // Half a header with the peer still open: the deadline covers the header too.
        writeRaw(peer, std::string_view("\0\0", 2));
        const auto silent = socket.readFrame(100, in(50ms));
        EXPECT_EQ(silent.error(), SocketError::timedOut());
        EXPECT_EQ(silent.error().description(), "timeout");
    }
    {
        auto [socket, peer] = connectedPair();
        peer.reset();
        // The write must report the closed peer as an error; a SIGPIPE left at its default would
        // end the whole test program.
        EXPECT_EQ(socket.writeFrame("late", in(1s)).error(), SocketError::closed());
    }
}

TEST(FramedSocket, ConnectFailuresCarryTheSystemError) {
    testing::TempDir dir;
    EXPECT_EQ(FramedSocket::connect(dir / "missing.sock", in(1s)).error(), SocketError::fromErrno(ENOENT));
    // A name of 200 characters does not fit in sun_path, so this fails before there is anything to
    // connect to.
    EXPECT_EQ(FramedSocket::connect(dir / std::string(200, 'n'), in(1s)).error(),
              SocketError::fromErrno(ENAMETOOLONG));
    makeStaleSocket(dir / "stale.sock");
    EXPECT_EQ(FramedSocket::connect(dir / "stale.sock", in(1s)).error(),
              SocketError::fromErrno(ECONNREFUSED));
}

TEST(LocalListener, BindsOnlyWhereNoOneElseIs) {
    testing::TempDir dir;
    const std::string path = dir / "helper.sock";
    makeStaleSocket(path);
    ASSERT_TRUE(std::filesystem::is_socket(path));
    {
        auto replacing = LocalListener::bind(path, 0600);
        ASSERT_TRUE(replacing) << replacing.error().description();
        // Nobody connects, so a timeout here shows that the new socket really listens.
        EXPECT_EQ(replacing->accept(in(20ms)).error(), SocketError::timedOut());
        // The path now has a live listener, so a second bind must leave it alone, unlike the stale
        // file before.
        EXPECT_EQ(LocalListener::bind(path, 0600).error(), SocketError::fromErrno(EADDRINUSE));
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "a listener removes the socket it bound";

    const std::string file = dir.write("plain", "keep");
    // A file that is no socket is never cleared away to make room, and its content must survive.
    EXPECT_EQ(LocalListener::bind(file, 0600).error(), SocketError::fromErrno(EADDRINUSE));
    EXPECT_EQ(testing::readFile(file), "keep");
}

TEST(LocalListener, AdoptsOnlyAnInheritedListeningSocket) {
    testing::TempDir dir;
    auto bound = LocalListener::bind(dir / "helper.sock", 0600);
    ASSERT_TRUE(bound);
    // The duplicate gives each listener a descriptor of its own to close, while both refer to the
    // same listening socket. That is why a client of the original path can be accepted through the
    // adopted one.
    auto adopted = LocalListener::adopt(UniqueFd(::dup(bound->fd())));
    ASSERT_TRUE(adopted);
    auto client = FramedSocket::connect(dir / "helper.sock", in(1s));
    ASSERT_TRUE(client);
    EXPECT_TRUE(adopted->accept(in(1s)));

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[1]);
    // A pipe is no socket at all, and the connected socket below is one that does not listen; both
    // get the same error.
    EXPECT_EQ(LocalListener::adopt(UniqueFd(fds[0])).error(), SocketError::fromErrno(ENOTSOCK));
    auto [connected, peer] = connectedPair();
    EXPECT_EQ(LocalListener::adopt(UniqueFd(::dup(connected.fd()))).error(),
              SocketError::fromErrno(ENOTSOCK));
}

TEST(LocalListener, ActivationFdIsOursAndSingle) {
    struct Case {
        std::optional<std::string_view> pid, fds;
        std::optional<int> expected;
    };
    // Our process id is 42 throughout. The answer is 3, the first descriptor after the standard
    // three, only when the id matches and the count is exactly one. "42x" fails because the whole
    // text has to be a number.
    const std::vector<Case> cases{
        {"42", "1", 3},
        {"43", "1", std::nullopt},
        {"42", "2", std::nullopt},
        {"42", "0", std::nullopt},
        {std::nullopt, "1", std::nullopt},
        {"42", std::nullopt, std::nullopt},
        {"42x", "1", std::nullopt},
        {"", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalListener::activationFd(c.pid, c.fds, 42), c.expected)
            << c.pid.value_or("-") << " " << c.fds.value_or("-");
    }
}

} // namespace
} // namespace sorvane

namespace sorvane {
namespace {

// Echoes each request, and answers twice to show that only the first answer goes out.
class EchoEndpoint final : public SorvaneHelperXPC {
public:
    // An empty request is answered with a bare "echo:", so it can still be told from no answer.
    void handle(std::string request, const Reply& reply) override {
        requests.push_back(request);
        reply("echo:" + request);
        reply("again");
    }
    std::vector<std::string> requests;
};

// Each process that writes part of a frame is named, however the frame's bytes were split between them,
// once the receiving end asks for the writers.
TEST(FramedSocket, NamesEveryProcessThatWroteAFrame) {
    auto [server, client] = connectedPair();
    const int on = 1;
    // Has to be on before the first write, so that the kernel attaches the sender's process id to
    // the bytes.
    ASSERT_EQ(::setsockopt(server.fd(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        (void)::write(client.get(), "\0\0", 2);
        (void)::write(ready[1], "x", 1);
        ::_exit(0);
    }
    char byte = 0;
    // Waits until the child has written its two bytes, which fixes the order: 00 00 from the
    // child, then 00 03 and "abc" from here, together a length of 3. The child is reaped before
    // the frame is read, so its id must come from what was stored with the bytes.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::waitpid(child, nullptr, 0);
    writeRaw(client, std::string("\0\3abc", 5));
    const auto frame = server.readWrittenFrame(100, in(1s));
    ASSERT_TRUE(frame) << frame.error().description();
    EXPECT_EQ(frame->bytes, "abc");
    EXPECT_EQ(frame->writers, (std::set<pid_t>{child, ::getpid()}));

    writeRaw(client, std::string("\0\0\0\2hi", 6));
    const auto own = server.readWrittenFrame(100, in(1s));
    ASSERT_TRUE(own);
    // The set starts afresh with each frame, so the child is not named again.
    EXPECT_EQ(own->writers, std::set<pid_t>{::getpid()});
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(ServeRequest, OneRequestOneReply) {
    struct Case {
        std::string name;
        std::string sent; // raw bytes the client writes
        std::optional<std::string> handed;
    };
    const std::uint32_t tooLong = HelperConstants::maxRequestBytes + 1;
    // Spells the length by hand in network order, highest byte first, one above the largest
    // request allowed.
    const std::string tooLongHeader{static_cast<char>(tooLong >> 24), static_cast<char>(tooLong >> 16),
                                    static_cast<char>(tooLong >> 8), static_cast<char>(tooLong)};
    // An oversized request still reaches the endpoint, as an empty one, and is answered. One cut
    // short never does: five bytes are promised, two come, and serving fails.
    const std::vector<Case> cases{
        {"whole request", std::string("\0\0\0\3abc", 7), "abc"},
        {"empty request", std::string("\0\0\0\0", 4), ""},
        {"over the cap", tooLongHeader + "{}", ""},
        {"cut short", std::string("\0\0\0\5ab", 6), std::nullopt},
    };
    for (const auto& c : cases) {
        auto [server, client] = connectedPair();
        // Closing only the write half afterwards tells the server that no more is coming, while
        // the client can still read the reply.
        writeRaw(client, c.sent);
        ::shutdown(client.get(), SHUT_WR);
        EchoEndpoint endpoint;
        const auto served = serveRequest(server, endpoint, {1s, 1s, {}});
        EXPECT_EQ(served.has_value(), c.handed.has_value()) << c.name;
        if (!c.handed) {
            EXPECT_TRUE(endpoint.requests.empty()) << c.name;
            continue;
        }
        EXPECT_EQ(endpoint.requests, std::vector<std::string>{*c.handed}) << c.name;
        FramedSocket reader(std::move(client));
        EXPECT_EQ(reader.readFrame(100, in(1s)).value_or("<none>"), "echo:" + *c.handed) << c.name;
        { const FramedSocket done = std::move(server); }
        // With the server's end destroyed, "closed" proves that nothing followed the first reply;
        // a second frame with "again" would have been read here.
        EXPECT_EQ(reader.readFrame(100, in(1s)).error(), SocketError::closed()) << c.name;
    }
}

} // namespace
} // namespace sorvane
