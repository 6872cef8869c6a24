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
//
// Like the application, it makes itself not dumpable first (but in "dumpable"). Prints the reply (or
// "error: …" when the client gave none) on standard output.
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <iostream>
#include <memory>
#include <string>

#include "helperclient/HelperClient.hpp"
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
