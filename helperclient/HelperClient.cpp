/*
 * Talks to the helper on the application's behalf. Registration and status go through the service
 * manager, while requests are encoded, sent over a fresh socket connection by deliver, and decoded
 * by send. A request goes out only while the service is enabled, and repair builds on the same
 * calls to register the helper anew when a ping fails. The object keeps just the service and its
 * options, so no connection outlives a request.
 */
#include "helperclient/HelperClient.hpp"

#include <thread>

#include "helperclient/SystemdServiceManager.hpp"
#include "helperprotocol/FramedSocket.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "helperprotocol/HelperNotice.hpp"

namespace sorvane {

namespace {

HelperClientError connectionFailed(const SocketError& error) {
    return HelperClientError::connectionFailed(error.description());
}

} // namespace

HelperClient::HelperClient() : HelperClient(std::make_shared<SystemdServiceManager>(), Options{}) {}

HelperClient::HelperClient(std::shared_ptr<ServiceManaging> service, Options options)
    : service_(std::move(service)), options_(std::move(options)) {}

std::chrono::milliseconds HelperClient::timeoutFor(const HelperRequest& request) {
    using Kind = HelperRequest::Kind;
    using std::chrono::seconds;
    // There is no default case, so a compiler that checks switches can point out a new kind
    // without a time-out. The return after it covers values outside the enumeration.
    switch (request.kind()) {
    case Kind::removeItems:
    case Kind::removeLaunchItem: return seconds(600);
    case Kind::reindexSpotlight:
    case Kind::runPeriodicScripts:
    case Kind::thinLocalSnapshots: return seconds(300);
    case Kind::ping:
    case Kind::readDriveHealth:
    case Kind::flushDNSCache:
    case Kind::purgeMemory: return seconds(15);
    }
    return seconds(15);
}

// A failed query is unsupported only where there is no service manager at all; other failures, and
// an unknown state, become unavailable. Not registered and not found both read as not installed.
HelperStatus HelperClient::statusFrom(const std::expected<ServiceStatus, ServiceError>& status) {
    if (!status) {
        return status.error().cause == ServiceError::Cause::noServiceManager
                   ? HelperStatus::unsupported(status.error().description)
                   : HelperStatus::unavailable(status.error().description);
    }
    switch (*status) {
    case ServiceStatus::notRegistered:
    case ServiceStatus::notFound: return HelperStatus::notInstalled();
    case ServiceStatus::enabled: return HelperStatus::enabled();
    case ServiceStatus::requiresApproval: return HelperStatus::requiresApproval();
    case ServiceStatus::unknown: break;
    }
    return HelperStatus::unavailable("unknown");
}

// A status query that fails counts as no match, so callers treat it like a service in another
// state.
bool HelperClient::serviceIs(ServiceStatus wanted) const {
    const auto status = service_->status();
    return status && *status == wanted;
}

HelperStatus HelperClient::status() {
    return statusFrom(service_->status());
}

std::expected<void, ServiceError> HelperClient::registerHelper() {
    if (auto registered = service_->registerService(); !registered) return registered;
    // Reached only once registration succeeded. Waiting for approval still counts as success here;
    // the caller learns of it from status().
    if (serviceIs(ServiceStatus::requiresApproval)) service_->openApprovalSettings();
    return {};
}

std::expected<void, ServiceError> HelperClient::unregisterHelper() {
    return service_->unregisterService();
}

std::expected<HelperResponse, HelperClientError> HelperClient::send(const HelperRequest& request) {
    if (!serviceIs(ServiceStatus::enabled)) return std::unexpected(HelperClientError::notEnabled());

    // What cannot be sent whole is sent as nothing; the helper answers that as a malformed request.
    std::string bytes =
        HelperCoding::encode(HelperEnvelope{HelperConstants::protocolVersion, request, /*notices=*/true});
    if (bytes.size() > HelperConstants::maxRequestBytes) bytes.clear();

    // Goes through the option, not the static function of the same name, so a replaced time-out
    // applies.
    const auto reply = deliver(bytes, options_.timeoutFor(request));
    if (!reply) return std::unexpected(reply.error());
    auto response = HelperCoding::decode<HelperResponse>(*reply);
    if (!response) return std::unexpected(HelperClientError::badResponse());
    // A failure the helper reports becomes the error, so a response returned from here never holds
    // a HelperFailure.
    if (auto* failure = std::get_if<HelperFailure>(&response->payload)) {
        return std::unexpected(HelperClientError::helper(std::move(*failure)));
    }
    return std::move(*response);
}

// One connection, one request and its reply, within the request's time-out; only the time an
// administrator is being asked does not count. The request ends here exactly once, and the connection
// closes with it: a reply that comes later finds no one listening, and the helper does not act for a
// client that has gone.
std::expected<std::string, HelperClientError> HelperClient::deliver(const std::string& bytes,
                                                                    std::chrono::milliseconds timeout) const {
    using Clock = FramedSocket::Clock;
    // One deadline covers connecting, writing and reading: with 15 seconds, a connection that
    // takes 4 leaves 11 for the rest.
    auto deadline = Clock::now() + timeout;
    auto connection = FramedSocket::connect(options_.socketPath, deadline);
    if (!connection) return std::unexpected(connectionFailed(connection.error()));

    // Checked before anything is written, so a server run by another user never sees the request.
    const auto peer = connection->peer();
    if (!peer) return std::unexpected(connectionFailed(peer.error()));
    if (peer->uid != options_.serverUid) {
        return std::unexpected(HelperClientError::connectionFailed(
            "the helper's socket is served by an unexpected user (uid " + std::to_string(peer->uid) + ")"));
    }

    if (auto written = connection->writeFrame(bytes, deadline); !written) {
        return std::unexpected(connectionFailed(written.error()));
    }
    while (true) {
        auto reply = connection->readFrame(HelperConstants::maxReplyBytes, deadline);
        if (!reply) {
            // An oversized reply means the connection worked but the answer is unusable, hence a
            // bad response and not a failed connection.
            if (reply.error().kind == SocketError::Kind::tooLarge)
                return std::unexpected(HelperClientError::badResponse());
            return std::unexpected(connectionFailed(reply.error()));
        }
        // Each frame is tried as a notice first; one that is not a notice is the reply and goes
        // back undecoded. A notice moves the deadline and the loop reads on, so a 600-second
        // request has its full 600 seconds again after a notice other than the approval one.
        const auto notice = HelperNotices::decode(*reply);
        if (!notice) return std::move(*reply);
        // The helper gives up on the administrator after its own wait; a little more covers its reply.
        deadline = *notice == HelperNotice::waitingForApproval
                       ? Clock::now() + HelperConstants::approvalWait + std::chrono::seconds(30)
                       : Clock::now() + timeout;
    }
}

// True when the helper answers a ping, at once or after being registered anew. A service that is
// not enabled is left as it is, since registering is then the user's choice to make through
// registerHelper.
bool HelperClient::repair() {
    if (!serviceIs(ServiceStatus::enabled)) return false;
    if (send(HelperRequest::ping())) return true;
    // Registering again changes nothing about how this program was started or runs, so a refusal
    // on those grounds ends the attempt before the service is disturbed.
    if (refusal()) return false;
    (void)unregisterHelper();
    (void)registerHelper();
    if (serviceIs(ServiceStatus::requiresApproval)) return false;
    // Gives the newly registered service time to come up before the one last ping.
    std::this_thread::sleep_for(options_.repairPause);
    return send(HelperRequest::ping()).has_value();
}

// Judged afresh on each call, because a tracer may attach or leave while the program runs.
std::optional<ClientRefusal> HelperClient::refusal() {
    return ClientRefusal::of(options_.process);
}

} // namespace sorvane
