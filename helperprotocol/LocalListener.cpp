/*
 * Provides a listening Unix socket and takes connections from it. bind creates the socket file and
 * remembers its device and inode, so that cleanup removes that file and not a successor at the
 * same path; adopt checks an inherited descriptor and keeps no path, so its file stays. Both leave
 * the socket non-blocking, which accept needs in order to try first and then wait in poll until
 * the deadline.
 */
#include "helperprotocol/LocalListener.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace sorvane {

namespace {

// Socket activation passes descriptors from 3 upwards, right after standard input, output and
// error.
constexpr int firstActivationFd = 3;

std::optional<long long> parseNumber(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text has to be the number: "1x", "1 " and values too large for long long give
    // none.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Whether a live listener answers at `address`.
bool answers(const sockaddr_un& address) {
    UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // Without a probe nothing is known, so the file counts as live and is not removed.
    if (!probe) return true;
    const int result = ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A full backlog gives EAGAIN, which still means someone listens; a socket file left behind
    // refuses the connection.
    return result == 0 || errno == EAGAIN || errno == EINPROGRESS;
}

} // namespace

LocalListener::LocalListener(UniqueFd fd, std::string boundPath, dev_t device, ino_t inode)
    : fd_(std::move(fd)), boundPath_(std::move(boundPath)), device_(device), inode_(inode) {}

LocalListener::~LocalListener() {
    removeBoundFile();
}

// Emptying the other's path keeps its destructor from removing the file this listener now owns.
LocalListener::LocalListener(LocalListener&& other) noexcept
    : fd_(std::move(other.fd_)), boundPath_(std::exchange(other.boundPath_, {})), device_(other.device_),
      inode_(other.inode_) {}

LocalListener& LocalListener::operator=(LocalListener&& other) noexcept {
    if (this != &other) {
        // Has to run before the members change, since it needs the old path, device and inode.
        removeBoundFile();
        fd_ = std::move(other.fd_);
        boundPath_ = std::exchange(other.boundPath_, {});
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

void LocalListener::removeBoundFile() {
    if (boundPath_.empty()) return;
    struct stat info {};
    if (::lstat(boundPath_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == device_ &&
        info.st_ino == inode_) {
        ::unlink(boundPath_.c_str());
    }
    boundPath_.clear();
}

std::expected<LocalListener, SocketError> LocalListener::bind(const std::string& path, mode_t mode,
                                                              int backlog) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, which leaves room for the closing NUL that the
    // zeroed address supplies.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return std::unexpected(SocketError::fromErrno(path.empty() ? ENOENT : ENAMETOOLONG));
    }
    std::memcpy(address.sun_path, path.data(), path.size());

    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode) || answers(address))
            return std::unexpected(SocketError::fromErrno(EADDRINUSE));
        // ENOENT is fine here: the file went away by itself after the check.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            return std::unexpected(SocketError::fromErrno(errno));
    }

    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) return std::unexpected(SocketError::fromErrno(errno));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return std::unexpected(SocketError::fromErrno(errno));
    }
    struct stat bound {};
    if (::lstat(path.c_str(), &bound) != 0) return std::unexpected(SocketError::fromErrno(errno));
    // From here on the listener owns the file, so a failure below removes it on return.
    LocalListener listener(std::move(fd), path, bound.st_dev, bound.st_ino);
    // The mode is set before listening, so no connection can succeed under the earlier mode.
    if (::chmod(path.c_str(), mode) != 0 || ::listen(listener.fd(), backlog) != 0) {
        return std::unexpected(SocketError::fromErrno(errno));
    }
    return listener;
}

std::expected<LocalListener, SocketError> LocalListener::adopt(UniqueFd fd) {
    int domain = 0, type = 0, listening = 0;
    socklen_t size = sizeof(int);
    const bool isSocket = ::getsockopt(fd.get(), SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 &&
                          ::getsockopt(fd.get(), SOL_SOCKET, SO_TYPE, &type, &size) == 0 &&
                          ::getsockopt(fd.get(), SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0;
    // A descriptor that is no socket fails the first query; SO_ACCEPTCONN is 0 for a socket that
    // does not listen.
    if (!isSocket || domain != AF_UNIX || type != SOCK_STREAM || listening == 0) {
        return std::unexpected(SocketError::fromErrno(ENOTSOCK));
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
        ::fcntl(fd.get(), F_SETFD, FD_CLOEXEC) != 0) {
        return std::unexpected(SocketError::fromErrno(errno));
    }
    return LocalListener(std::move(fd), {}, 0, 0);
}

std::optional<int> LocalListener::activationFd(std::optional<std::string_view> listenPid,
                                               std::optional<std::string_view> listenFds, pid_t self) {
    const auto pid = parseNumber(listenPid);
    const auto count = parseNumber(listenFds);
    // With process id 412, "412" and "1" give descriptor 3; a different id, or "2" sockets, gives
    // none.
    if (!pid || *pid != self || !count || *count != 1) return std::nullopt;
    return firstActivationFd;
}

std::expected<FramedSocket, SocketError> LocalListener::accept(Clock::time_point deadline) {
    for (;;) {
        // Tried before the deadline is checked, so a waiting connection is taken even when time is
        // up.
        UniqueFd connection(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (connection) return FramedSocket(std::move(connection));
        // A connection already gone before it was taken is not the listener's failure.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(SocketError::fromErrno(errno));
        // Rounded up, so 0.4 ms left waits 1 ms instead of timing out early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::unexpected(SocketError::timedOut());
        pollfd entry{fd_.get(), POLLIN, 0};
        const auto timeout =
            static_cast<int>(std::min<long long>(left.count(), std::numeric_limits<int>::max()));
        // Readiness, a time-out and a signal all lead back to accept4, which decides what
        // happened.
        if (::poll(&entry, 1, timeout) < 0 && errno != EINTR)
            return std::unexpected(SocketError::fromErrno(errno));
    }
}

} // namespace sorvane
