/*
 * Runs one exchange over a connection, from reading and admission to the endpoint's first reply,
 * with a separate deadline for each transfer.
 */
#include "helperprotocol/SorvaneHelperXPC.hpp"

#include <cerrno>
#include <optional>

#include "helperprotocol/HelperConstants.hpp"

namespace sorvane {

std::expected<void, SocketError> serveRequest(FramedSocket& connection, SorvaneHelperXPC& endpoint,
                                              const ServeOptions& options) {
    using Clock = FramedSocket::Clock;
    auto request =
        connection.readWrittenFrame(HelperConstants::maxRequestBytes, Clock::now() + options.requestTimeout);
    // An oversized request goes on, so the endpoint can still answer it.
    if (!request && request.error().kind != SocketError::Kind::tooLarge)
        return std::unexpected(request.error());
    if (options.admit && !options.admit(request ? request->writers : std::set<pid_t>()))
        return std::unexpected(SocketError::fromErrno(EACCES));

    // Filled by the first reply even if its write fails, so a later reply is not written.
    std::optional<std::expected<void, SocketError>> sent;
    endpoint.handle(request ? std::move(request->bytes) : std::string(), [&](std::string reply) {
        if (!sent) sent = connection.writeFrame(reply, Clock::now() + options.replyTimeout);
    });
    return sent.value_or(std::expected<void, SocketError>());
}

} // namespace sorvane
