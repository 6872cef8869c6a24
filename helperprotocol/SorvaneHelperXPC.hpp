#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>

#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/SocketError.hpp"

namespace sorvane {

// The helper's one method as both programs know it: the bytes of one envelope in, the bytes of one
// response out through `reply`, called once before `handle` returns.
class SorvaneHelperXPC {
public:
    using Reply = std::function<void(std::string)>;

    virtual ~SorvaneHelperXPC() = default;
    virtual void handle(std::string request, const Reply& reply) = 0;
};

struct ServeOptions {
    // For the whole request to arrive: short, so a connection that sends nothing frees its place soon.
    std::chrono::milliseconds requestTimeout;
    std::chrono::milliseconds replyTimeout;
    // Asked once the request has arrived, with the processes that wrote it (none for a request over the
    // cap, of which nothing is handed on), before it is handled; false drops the connection unanswered.
    std::function<bool(const std::set<pid_t>& writers)> admit;
};

// Serves the one request of an accepted connection: reads it, hands it to `endpoint` and sends the
// first reply back (later ones are dropped; none, nothing is sent). The endpoint's work is not limited.
// A request longer than the cap is handed on as zero bytes, which decode to nothing. Fails, without
// calling `endpoint`, when no whole request arrives or the request is not admitted.
std::expected<void, SocketError> serveRequest(FramedSocket& connection, SorvaneHelperXPC& endpoint,
                                              const ServeOptions& options);

} // namespace sorvane
