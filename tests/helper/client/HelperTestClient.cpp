// The peer the helper's program tests run as "nobody": it must be an executable of its own, since the
// helper checks the file its client runs, and the tests copy it where that user can reach it.
//
//   HelperTestClient request SOCKET SERVER_UID REQUEST_JSON   sends through the application's client
//   HelperTestClient bytes SOCKET BYTES                       sends one raw frame
//
// Prints the reply (or "error: …" when the client gave none) on standard output.
#include <chrono>
#include <cstdio>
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
    const auto deadline = FramedSocket::Clock::now() + std::chrono::seconds(5);
    auto connection = FramedSocket::connect(socket, deadline);
    if (!connection || !connection->writeFrame(bytes, deadline)) return {};
    return connection->readFrame(1 << 20, deadline).value_or(std::string());
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "request" && argc == 5) {
        std::cout << viaClient(argv[2], static_cast<uid_t>(std::stoul(argv[3])), argv[4]);
        return 0;
    }
    if (mode == "bytes" && argc == 4) {
        std::cout << rawFrame(argv[2], argv[3]);
        return 0;
    }
    std::cerr << "usage: HelperTestClient request SOCKET SERVER_UID REQUEST_JSON | bytes SOCKET BYTES\n";
    return 2;
}
