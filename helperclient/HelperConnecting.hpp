#pragma once

#include <expected>
#include <optional>

#include "helperclient/ClientRefusal.hpp"
#include "helperclient/HelperClientError.hpp"
#include "helperclient/HelperStatus.hpp"
#include "helperclient/ServiceError.hpp"
#include "helperprotocol/HelperRequest.hpp"
#include "helperprotocol/HelperResponse.hpp"

namespace sorvane {

// How the application reaches the privileged helper. Every call blocks its thread until it has its
// answer (a request up to its time-out, a registration until the approval is given or refused), so
// callers run them off the interface thread. Safe to call from several threads at once.
class HelperConnecting {
public:
    virtual ~HelperConnecting() = default;

    virtual HelperStatus status() = 0;
    virtual std::expected<void, ServiceError> registerHelper() = 0;
    virtual std::expected<void, ServiceError> unregisterHelper() = 0;
    // The helper's response; never a `failure` response, which comes back as the error `helper`.
    virtual std::expected<HelperResponse, HelperClientError> send(const HelperRequest& request) = 0;
    // True when the helper answers, after re-registering it if it did not; a helper that turns this program
    // away (`refusal`) is not re-registered, which would not change its answer.
    virtual bool repair() = 0;
    // Why the helper turns this program away whatever it asks; none when nothing here says it would.
    virtual std::optional<ClientRefusal> refusal() = 0;
};

} // namespace sorvane
