#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <set>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "helperprotocol/SocketError.hpp"
#include "helperprotocol/UniqueFd.hpp"

namespace sorvane {

// The process at the other end of a local connection, as the kernel saw it when the connection or
// its listening socket was made.
struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    // Its supplementary groups.
    std::vector<gid_t> groups;
};

// One end of a connection between the application and the helper: a Unix-domain stream socket that
// carries messages, each a 4-byte big-endian length followed by that many bytes. Every wait ends at
// a deadline; nothing here raises SIGPIPE.
class FramedSocket {
public:
    using Clock = std::chrono::steady_clock;

    // Takes a connected stream socket; makes it non-blocking.
    explicit FramedSocket(UniqueFd fd);

    // Connects to the socket at `path`. A path longer than a socket address allows fails with
    // ENAMETOOLONG; a listener whose queue stays full until the deadline gives `timedOut`.
    static std::expected<FramedSocket, SocketError> connect(const std::string& path,
                                                            Clock::time_point deadline);

    std::expected<void, SocketError> writeFrame(std::string_view message, Clock::time_point deadline);
    // One whole message; `tooLarge` (nothing more is read) when its length exceeds `maxBytes`.
    std::expected<std::string, SocketError> readFrame(std::size_t maxBytes, Clock::time_point deadline);

    // A message with the processes that wrote its bytes, as the kernel recorded each write: the only
    // account of who wrote it that no other holder of the connection can bend.
    struct WrittenFrame {
        std::string bytes;
        // Thread-group ids in this process's namespace; 0 for bytes that came with no record, which
        // happens only when the receiving end did not ask for records (`SO_PASSCRED`) before they were
        // sent. A refused over-long message has none for the bytes left unread.
        std::set<pid_t> writers;
    };
    // As `readFrame`, with its writers.
    std::expected<WrittenFrame, SocketError> readWrittenFrame(std::size_t maxBytes, Clock::time_point deadline);

    [[nodiscard]] std::expected<PeerCredentials, SocketError> peer() const;
    [[nodiscard]] int fd() const { return fd_.get(); }

private:
    std::expected<void, SocketError> readExactly(char* into, std::size_t count, Clock::time_point deadline,
                                                 std::set<pid_t>* writers = nullptr);
    std::expected<std::string, SocketError> readFrameInto(std::size_t maxBytes, Clock::time_point deadline,
                                                          std::set<pid_t>* writers);

    UniqueFd fd_;
};

} // namespace sorvane
