#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/SocketError.hpp"
#include "helperprotocol/UniqueFd.hpp"

namespace sorvane {

// The listening end of the helper's local socket: either bound here (a helper started directly, or a
// test on a temporary path) or handed over by the service manager.
class LocalListener {
public:
    using Clock = FramedSocket::Clock;

    // Binds and listens at `path` with the file mode `mode`. A socket file left behind by a listener
    // that is gone is replaced; any other existing file, or a live listener, gives EADDRINUSE.
    static std::expected<LocalListener, SocketError> bind(const std::string& path, mode_t mode,
                                                          int backlog = 64);
    // Takes over an inherited listening Unix stream socket; anything else is refused (ENOTSOCK).
    static std::expected<LocalListener, SocketError> adopt(UniqueFd fd);
    // The descriptor a socket-activating service manager passed, given its LISTEN_PID and LISTEN_FDS
    // texts and our process id: exactly one socket, meant for us.
    static std::optional<int> activationFd(std::optional<std::string_view> listenPid,
                                           std::optional<std::string_view> listenFds, pid_t self);

    ~LocalListener();
    LocalListener(LocalListener&& other) noexcept;
    LocalListener& operator=(LocalListener&& other) noexcept;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // The next connection, or `timedOut` once the deadline passes with none waiting.
    std::expected<FramedSocket, SocketError> accept(Clock::time_point deadline);

    [[nodiscard]] int fd() const { return fd_.get(); }

private:
    LocalListener(UniqueFd fd, std::string boundPath, dev_t device, ino_t inode);
    void removeBoundFile();

    UniqueFd fd_;
    // Set only for a socket bound here, which is removed again unless another has taken its place.
    std::string boundPath_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace sorvane
