#pragma once

#include <cstddef>

#include "breaches/JsonTransport.hpp"

namespace sorvane {

// POSTs the object with libcurl: JSON headers, a time-out of 20 seconds, no redirects, the peer's
// certificate and host name verified, and answers larger than 4 MiB refused. Only https addresses are
// used unless a test says otherwise (its server on the loopback speaks plain HTTP).
class CurlJsonTransport final : public JsonTransport {
public:
    struct Options {
        bool httpsOnly = true;
        long timeoutSeconds = 20;
        std::size_t maxReplyBytes = 4 * 1024 * 1024;
    };

    CurlJsonTransport();
    explicit CurlJsonTransport(Options options);

    [[nodiscard]] std::expected<TransportReply, TransportFailure>
    send(const std::string& url, const std::map<std::string, std::string>& body,
         const CancelTest& isCancelled = {}) const override;

private:
    Options options_;
};

} // namespace sorvane
