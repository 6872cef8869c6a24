/*
 * Carries whole messages over a non-blocking Unix stream socket: a write sends the length and then
 * the bytes, a read collects the length, checks it against the caller's cap and then collects the
 * bytes. Each transfer is tried first, and waitFor polls only when the kernel would block. The
 * lengths are the only message borders in the stream, so after a frame that failed midway the
 * connection cannot be used for another. Calls in the same direction must not overlap, or their
 * bytes would mix.
 */
#include "helperprotocol/FramedSocket.hpp"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace sorvane {

namespace {

using Clock = FramedSocket::Clock;

// Waits until `fd` is ready for `events` or the deadline passes.
std::expected<void, SocketError> waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounding up turns a remaining 0.3 ms into a 1 ms wait; rounded down it would count as
        // expired too early. The rest is computed anew each round, so interruptions do not extend
        // the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::unexpected(SocketError::timedOut());
        pollfd entry{fd, events, 0};
        // A wait too long for poll's int is cut to the largest int, and the loop then waits again
        // for what is left.
        const auto timeout =
            static_cast<int>(std::min<std::int64_t>(left.count(), std::numeric_limits<int>::max()));
        const int ready = ::poll(&entry, 1, timeout);
        // A hang-up or socket error also counts as ready: the caller's next send or receive then
        // reports what happened.
        if (ready > 0) return {};
        if (ready < 0 && errno != EINTR) return std::unexpected(SocketError::fromErrno(errno));
    }
}

bool setNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    // Adds the flag to those already set, which F_SETFL would otherwise replace.
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

FramedSocket::FramedSocket(UniqueFd fd) : fd_(std::move(fd)) {
    setNonBlocking(fd_.get());
}

std::expected<FramedSocket, SocketError> FramedSocket::connect(const std::string& path,
                                                               Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte stays free for the closing zero, which the zeroed address supplies: with a 108-byte
    // sun_path the longest path is 107 bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return std::unexpected(SocketError::fromErrno(path.empty() ? ENOENT : ENAMETOOLONG));
    }
    std::memcpy(address.sun_path, path.data(), path.size());

    // The socket stays blocking while it connects, since the send time-out has no effect on a
    // non-blocking one. The constructor switches it over at the end.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::unexpected(SocketError::fromErrno(errno));
    // A local connect only waits while the listener's queue is full; the send time-out bounds that wait.
    const auto left = std::chrono::ceil<std::chrono::microseconds>(deadline - Clock::now());
    // This must return before the option is set, because a zero time-out means waiting without
    // limit.
    if (left.count() <= 0) return std::unexpected(SocketError::timedOut());
    // 2.5 s left becomes 2 seconds and 500,000 microseconds.
    const timeval limit{static_cast<time_t>(left.count() / 1'000'000),
                        static_cast<suseconds_t>(left.count() % 1'000'000)};
    if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0) {
        return std::unexpected(SocketError::fromErrno(errno));
    }
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EINTR && Clock::now() < deadline) continue;
        // An expired send time-out shows up as EAGAIN, and EINTR gets this far only once the
        // deadline has passed.
        if (errno == EAGAIN || errno == EINPROGRESS || errno == EINTR)
            return std::unexpected(SocketError::timedOut());
        return std::unexpected(SocketError::fromErrno(errno));
    }
    // Zero lifts the limit again; from here on each call brings its own deadline.
    const timeval none{};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return FramedSocket(std::move(fd));
}

std::expected<void, SocketError> FramedSocket::writeFrame(std::string_view message,
                                                          Clock::time_point deadline) {
    if (message.size() > std::numeric_limits<std::uint32_t>::max())
        return std::unexpected(SocketError::tooLarge());
    const auto length = static_cast<std::uint32_t>(message.size());
    // Highest byte first: a length of 300 goes out as 0, 0, 1, 44.
    const std::array<char, 4> header{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                     static_cast<char>(length >> 8), static_cast<char>(length)};
    const std::array<std::string_view, 2> parts{std::string_view(header.data(), header.size()), message};
    for (auto part : parts) {
        // The kernel may take only part of the bytes, so the rest is offered again. An empty
        // message sends just its header.
        while (!part.empty()) {
            const ssize_t sent = ::send(fd_.get(), part.data(), part.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                part.remove_prefix(static_cast<std::size_t>(sent));
            } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                if (auto ready = waitFor(fd_.get(), POLLOUT, deadline); !ready) return ready;
            } else if (sent < 0 && errno != EINTR) {
                return std::unexpected(errno == EPIPE || errno == ECONNRESET ? SocketError::closed()
                                                                             : SocketError::fromErrno(errno));
            }
        }
    }
    return {};
}

namespace {

// One receive; with `writers`, also the writer of the bytes it returned (the kernel never joins bytes of
// two writers in one receive while records are asked for).
ssize_t receive(int fd, char* into, std::size_t count, std::set<pid_t>* writers) {
    if (writers == nullptr) return ::recv(fd, into, count, 0);
    iovec part{into, count};
    // Room for one credentials record, aligned because the CMSG macros read headers in place.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t received = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    // End of stream and errors go back before a writer is noted, with errno untouched for
    // readExactly.
    if (received <= 0) return received;
    // Stays 0 when the bytes carry no credentials record, and is noted as such.
    pid_t writer = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS &&
            header->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
            ucred credentials{};
            std::memcpy(&credentials, CMSG_DATA(header), sizeof credentials);
            writer = credentials.pid;
        }
    }
    writers->insert(writer);
    return received;
}

} // namespace

std::expected<void, SocketError> FramedSocket::readExactly(char* into, std::size_t count,
                                                           Clock::time_point deadline, std::set<pid_t>* writers) {
    // A count of zero returns at once, so an empty message never waits for bytes that will not
    // come.
    while (count > 0) {
        const ssize_t received = receive(fd_.get(), into, count, writers);
        if (received > 0) {
            into += received;
            count -= static_cast<std::size_t>(received);
        } else if (received == 0) {
            // The stream ended before `count` bytes came, even if some had already arrived.
            return std::unexpected(SocketError::closed());
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (auto ready = waitFor(fd_.get(), POLLIN, deadline); !ready) return ready;
        } else if (errno == ECONNRESET) {
            return std::unexpected(SocketError::closed());
        } else if (errno != EINTR) {
            return std::unexpected(SocketError::fromErrno(errno));
        }
    }
    return {};
}

std::expected<std::string, SocketError> FramedSocket::readFrameInto(std::size_t maxBytes,
                                                                    Clock::time_point deadline,
                                                                    std::set<pid_t>* writers) {
    // Unsigned bytes keep values from 128 up from turning negative in the shifts below. The bytes
    // 0, 1, 0, 0 give 65,536.
    std::array<unsigned char, 4> header{};
    if (auto read = readExactly(reinterpret_cast<char*>(header.data()), header.size(), deadline, writers); !read) {
        return std::unexpected(read.error());
    }
    const std::size_t length = (std::size_t{header[0]} << 24) | (std::size_t{header[1]} << 16) |
                               (std::size_t{header[2]} << 8) | std::size_t{header[3]};
    // Checked before the buffer is allocated, so the announced length cannot claim more memory
    // than `maxBytes`.
    if (length > maxBytes) return std::unexpected(SocketError::tooLarge());
    std::string message(length, '\0');
    if (auto read = readExactly(message.data(), length, deadline, writers); !read)
        return std::unexpected(read.error());
    return message;
}

std::expected<std::string, SocketError> FramedSocket::readFrame(std::size_t maxBytes,
                                                                Clock::time_point deadline) {
    return readFrameInto(maxBytes, deadline, nullptr);
}

std::expected<FramedSocket::WrittenFrame, SocketError> FramedSocket::readWrittenFrame(std::size_t maxBytes,
                                                                                      Clock::time_point deadline) {
    WrittenFrame frame;
    // The set gathers the writers of the length bytes as well as those of the message.
    auto bytes = readFrameInto(maxBytes, deadline, &frame.writers);
    if (!bytes) return std::unexpected(bytes.error());
    frame.bytes = std::move(*bytes);
    return frame;
}

std::expected<PeerCredentials, SocketError> FramedSocket::peer() const {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::unexpected(SocketError::fromErrno(errno));
    }
    PeerCredentials peer{credentials.pid, credentials.uid, credentials.gid, {}};
    std::vector<gid_t> groups(64);
    for (;;) {
        socklen_t length = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
        if (::getsockopt(fd_.get(), SOL_SOCKET, SO_PEERGROUPS, groups.data(), &length) == 0) {
            groups.resize(length / sizeof(gid_t));
            break;
        }
        if (errno != ERANGE) return std::unexpected(SocketError::fromErrno(errno));
        // On ERANGE the kernel has put the needed size into `length`. For 100 groups that is 400
        // bytes, so the next try has room for 101, and the resize above then trims it to 100.
        groups.resize(length / sizeof(gid_t) + 1);
    }
    peer.groups = std::move(groups);
    return peer;
}

} // namespace sorvane
