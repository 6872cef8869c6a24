#include "helperprotocol/SorvaneHelperXPC.hpp"

#include <optional>

#include "helperprotocol/HelperConstants.hpp"

namespace sorvane {

std::expected<void, SocketError> serveRequest(FramedSocket& connection, SorvaneHelperXPC& endpoint,
                                              std::chrono::milliseconds ioTimeout) {
    using Clock = FramedSocket::Clock;
    auto request = connection.readFrame(HelperConstants::maxRequestBytes, Clock::now() + ioTimeout);
    if (!request && request.error().kind != SocketError::Kind::tooLarge)
        return std::unexpected(request.error());

    std::optional<std::expected<void, SocketError>> sent;
    endpoint.handle(request ? std::move(*request) : std::string(), [&](std::string reply) {
        if (!sent) sent = connection.writeFrame(reply, Clock::now() + ioTimeout);
    });
    return sent.value_or(std::expected<void, SocketError>());
}

} // namespace sorvane
