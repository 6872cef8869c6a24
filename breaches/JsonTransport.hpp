#pragma once

#include <expected>
#include <map>
#include <string>

#include "core/SizeCalculator.hpp"

namespace sorvane {

// The service's answer: the HTTP status (0 when the answer was not HTTP) and the body.
struct TransportReply {
    int status = 0;
    std::string body;
};

enum class TransportFailure {
    unreachable, // no connection, a time-out, a refused certificate: a later try may succeed
    refused,     // the request was not sent (an address the transport may not use) or was cancelled
    tooLarge,    // the answer exceeded what any real answer needs
};

// Sends one JSON object of strings and returns the answer. One real implementation; tests substitute it.
class JsonTransport {
public:
    virtual ~JsonTransport() = default;
    [[nodiscard]] virtual std::expected<TransportReply, TransportFailure>
    send(const std::string& url, const std::map<std::string, std::string>& body,
         const CancelTest& isCancelled = {}) const = 0;
};

} // namespace sorvane
