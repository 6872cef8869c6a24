// The peer the helper's program tests run as "nobody": it must be an executable of its own, since the
// helper checks the file its client runs, and the tests copy it where that user can reach it.
//
//   HelperTestClient request SOCKET SERVER_UID REQUEST_JSON   sends through the application's client
//   HelperTestClient bytes SOCKET BYTES                       sends one raw frame
//   HelperTestClient mapped LIBRARY SOCKET BYTES              maps LIBRARY, then sends one raw frame
//   HelperTestClient silent SOCKET MILLISECONDS              connects and sends nothing for that long
//   HelperTestClient inherited SOCKET BYTES PROGRAM          a child connects and starts PROGRAM with the
//                                                             connection; this process writes the frame
//   HelperTestClient disguised SOCKET BYTES                   renames LD_PRELOAD in its own environment and
//                                                             maps anonymous executable memory, then sends
//   HelperTestClient dumpable SOCKET BYTES                    stays dumpable, then sends one raw frame
//   HelperTestClient hold SECONDS                             sleeps that long
//   HelperTestClient hangup SOCKET BYTES                      sends one raw frame, then shuts its side of the
//                                                             connection and waits 5 s before it ends
//   HelperTestClient file SOCKET PATH                         sends the file's bytes as one raw frame
//   HelperTestClient timed SOCKET BYTES                       sends one raw frame; prints the milliseconds
//                                                             from connecting to the reply, a line break
//                                                             and the reply
//   HelperTestClient halfsent SOCKET COUNT MILLISECONDS       keeps COUNT connections open that long, each
//                                                             with 2 of the 4 bytes of a frame's length sent
//   HelperTestClient received SOCKET BYTES PROGRAM            starts PROGRAM "lend", which connects and sends
//                                                             the connection here, where a thread with a
//                                                             descriptor table of its own receives it and
//                                                             writes the frame
//   HelperTestClient lend SOCKET FD                           connects, sends the connection over FD and
//                                                             waits 5 s
//
// Like the application, it makes itself not dumpable first (but in "dumpable"). Prints the reply (or
// "error: …" when the client gave none) on standard output.
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "helperclient/HelperClient.hpp"
#include "tests/support/OwnTableThread.hpp"
#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "tests/helperclient/ServiceSubstitute.hpp"

namespace {

using namespace sorvane;

std::string viaClient(const std::string& socket, uid_t server, const std::string& requestJson) {
    const auto request = HelperCoding::decode<HelperRequest>(requestJson);
    if (!request) return "error: bad request " + request.error();
    HelperClient::Options options;
    options.socketPath = socket;
    options.serverUid = server;
    HelperClient client(std::make_shared<testing::ServiceSubstitute>(ServiceStatus::enabled), options);
    const auto response = client.send(*request);
    if (!response) {
        const auto* failed = std::get_if<HelperClientError::ConnectionFailed>(&response.error().payload);
        return "error: " + (failed ? failed->text : std::to_string(static_cast<int>(response.error().kind())));
    }
    return HelperCoding::encode(*response);
}

std::string rawFrame(const std::string& socket, const std::string& bytes) {
    const auto deadline = FramedSocket::Clock::now() + std::chrono::seconds(60);
    auto connection = FramedSocket::connect(socket, deadline);
    if (!connection || !connection->writeFrame(bytes, deadline)) return {};
    return connection->readFrame(1 << 20, deadline).value_or(std::string());
}

// The connection a program started by the child carries, while this process writes the request.
std::string inherited(const std::string& socket, const std::string& bytes, const std::string& program) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0); // no close-on-exec: the program keeps it
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        ::execl(program.c_str(), program.c_str(), "hold", "5", nullptr);
        ::_exit(127);
    }
    // Until the program runs, and (when it makes itself so) is no longer dumpable: the judgement that
    // follows is then about the sharing alone.
    const auto folder = "/proc/" + std::to_string(child);
    const bool dumpable = std::getenv("HELPER_TEST_CLIENT_DUMPABLE") != nullptr;
    for (int i = 0; i < 6000; ++i) {
        std::ifstream in(folder + "/cmdline");
        std::string command((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        struct stat owner {};
        if (command.find(std::string("\0hold\0", 6)) != std::string::npos &&
            ::stat((folder + "/status").c_str(), &owner) == 0 &&
            (dumpable || owner.st_uid == 0))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FramedSocket connection{UniqueFd(fd)};
    const auto deadline = FramedSocket::Clock::now() + std::chrono::seconds(60);
    std::string reply;
    if (connection.writeFrame(bytes, deadline)) reply = connection.readFrame(1 << 20, deadline).value_or("");
    ::kill(child, SIGKILL);
    return reply;
}

// What a preloaded library can do to the check before it asks: rename its variable in the environment the
// helper reads, and hold code where no file names it.
std::string disguised(const std::string& socket, const std::string& bytes) {
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, "LD_PRELOAD=", 11) == 0) (*entry)[0] = 'X';
    void* code = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (code == MAP_FAILED) return {};
    return rawFrame(socket, bytes);
}

// Each connection the helper lets go is opened again, so that many are held all along.
std::string halfSent(const std::string& socket, int count, int milliseconds) {
    const auto end = FramedSocket::Clock::now() + std::chrono::milliseconds(milliseconds);
    const auto open = [&]() -> std::optional<FramedSocket> {
        auto connection = FramedSocket::connect(socket, FramedSocket::Clock::now() + std::chrono::seconds(60));
        if (!connection) return std::nullopt;
        (void)::send(connection->fd(), "\0\0", 2, MSG_NOSIGNAL);
        return std::move(*connection);
    };
    std::vector<std::optional<FramedSocket>> held;
    for (int i = 0; i < count; ++i) held.push_back(open());
    while (FramedSocket::Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (auto& connection : held) {
            pollfd watched{connection ? connection->fd() : -1, POLLIN, 0};
            if (connection && ::poll(&watched, 1, 0) == 0) continue;
            connection = open();
        }
    }
    return {};
}

// The connection of the started program, received and written on by a thread of this process that has a
// descriptor table of its own: this process's own table never holds it.
std::string received(const std::string& socket, const std::string& bytes, const std::string& program) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pair[1], 3);
        ::execl(program.c_str(), program.c_str(), "lend", socket.c_str(), "3", nullptr);
        ::_exit(127);
    }
    ::close(pair[1]);
    const std::uint32_t length = static_cast<std::uint32_t>(bytes.size());
    struct Shared {
        int channel;
        std::string frame;
        char reply[1 << 16];
        long replied = 0;
    };
    auto shared = std::make_unique<Shared>();
    shared->channel = pair[0];
    shared->frame = std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                                static_cast<char>(length >> 8), static_cast<char>(length)} + bytes;
    testing::OwnTableThread thread(
        [](void* argument) {
            auto& shared = *static_cast<Shared*>(argument);
            char byte = 0;
            iovec part{&byte, 1};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
            msghdr message{};
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            if (::syscall(SYS_recvmsg, shared.channel, &message, 0) <= 0) return;
            const cmsghdr* header = CMSG_FIRSTHDR(&message);
            if (header == nullptr || header->cmsg_type != SCM_RIGHTS) return;
            int connection = -1;
            __builtin_memcpy(&connection, CMSG_DATA(header), sizeof connection);
            // The program made its end non-blocking, which this copy shares: the reply is waited for.
            ::syscall(SYS_fcntl, connection, F_SETFL, 0);
            const timeval limit{30, 0};
            ::syscall(SYS_setsockopt, connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            for (std::size_t sent = 0; sent < shared.frame.size();) {
                const long n = ::syscall(SYS_write, connection, shared.frame.data() + sent, shared.frame.size() - sent);
                if (n <= 0) return;
                sent += static_cast<std::size_t>(n);
            }
            for (long n; shared.replied < static_cast<long>(sizeof shared.reply) &&
                         (n = ::syscall(SYS_read, connection, shared.reply + shared.replied,
                                        sizeof shared.reply - static_cast<std::size_t>(shared.replied))) > 0;)
                shared.replied += n;
            ::syscall(SYS_close, connection);
        },
        shared.get());
    // Only the thread's copy of the channel stays, so the connection arrives in its table alone.
    ::close(pair[0]);
    thread.join();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The reply without its length.
    return shared->replied > 4 ? std::string(shared->reply + 4, static_cast<std::size_t>(shared->replied - 4))
                               : std::string();
}

std::string lend(const std::string& socket, int channel) {
    auto connection = FramedSocket::connect(socket, FramedSocket::Clock::now() + std::chrono::seconds(60));
    if (!connection) return {};
    char byte = 0;
    iovec part{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    const int fd = connection->fd();
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    if (::sendmsg(channel, &message, MSG_NOSIGNAL) != 1) return {};
    std::this_thread::sleep_for(std::chrono::seconds(5));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    // A test whose helper cannot read a process that is not dumpable keeps them all dumpable.
    const bool dumpable = mode == "dumpable" || std::getenv("HELPER_TEST_CLIENT_DUMPABLE") != nullptr;
    if (!dumpable) ::prctl(PR_SET_DUMPABLE, 0);
    if (mode == "request" && argc == 5) {
        std::cout << viaClient(argv[2], static_cast<uid_t>(std::stoul(argv[3])), argv[4]);
        return 0;
    }
    if (mode == "bytes" && argc == 4) {
        std::cout << rawFrame(argv[2], argv[3]);
        return 0;
    }
    if (mode == "mapped" && argc == 5) {
        if (::dlopen(argv[2], RTLD_NOW) == nullptr) return 4;
        std::cout << rawFrame(argv[3], argv[4]);
        return 0;
    }
    if (mode == "silent" && argc == 4) {
        auto connection = FramedSocket::connect(argv[2], FramedSocket::Clock::now() + std::chrono::seconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
        return connection ? 0 : 3;
    }
    if (mode == "dumpable" && argc == 4) {
        std::cout << rawFrame(argv[2], argv[3]);
        return 0;
    }
    if (mode == "hold" && argc == 3) {
        std::this_thread::sleep_for(std::chrono::seconds(std::stoi(argv[2])));
        return 0;
    }
    if (mode == "hangup" && argc == 4) {
        const auto deadline = FramedSocket::Clock::now() + std::chrono::seconds(60);
        auto connection = FramedSocket::connect(argv[2], deadline);
        if (!connection || !connection->writeFrame(argv[3], deadline)) return 3;
        ::shutdown(connection->fd(), SHUT_RDWR);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        return 0;
    }
    if (mode == "file" && argc == 4) {
        std::ifstream in(argv[3], std::ios::binary);
        std::cout << rawFrame(
            argv[2], std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        return 0;
    }
    if (mode == "timed" && argc == 4) {
        const auto started = std::chrono::steady_clock::now();
        const auto reply = rawFrame(argv[2], argv[3]);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::cout << took.count() << "\n" << reply;
        return 0;
    }
    if (mode == "halfsent" && argc == 5) {
        std::cout << halfSent(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
        return 0;
    }
    if (mode == "received" && argc == 5) {
        std::cout << received(argv[2], argv[3], argv[4]);
        return 0;
    }
    if (mode == "lend" && argc == 4) {
        std::cout << lend(argv[2], std::stoi(argv[3]));
        return 0;
    }
    if (mode == "disguised" && argc == 4) {
        std::cout << disguised(argv[2], argv[3]);
        return 0;
    }
    if (mode == "inherited" && argc == 5) {
        std::cout << inherited(argv[2], argv[3], argv[4]);
        return 0;
    }
    std::cerr << "usage: HelperTestClient request SOCKET SERVER_UID REQUEST_JSON | bytes SOCKET BYTES\n";
    return 2;
}
