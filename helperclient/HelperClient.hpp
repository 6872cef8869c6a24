#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

#include "helperclient/HelperConnecting.hpp"
#include "helperclient/ServiceManaging.hpp"
#include "helperprotocol/HelperConstants.hpp"

namespace sorvane {

// The application's side of the helper: registration through the service manager, and one request
// per connection to the helper's local socket, each with its own time-out (which stands still while an
// administrator is asked to approve it) and never retried.
class HelperClient final : public HelperConnecting {
public:
    struct Options {
        std::string socketPath{HelperConstants::defaultSocketPath};
        // Who must serve the socket: only a server running as root is the privileged helper.
        uid_t serverUid = 0;
        std::function<std::chrono::milliseconds(const HelperRequest&)> timeoutFor = &HelperClient::timeoutFor;
        // The wait between re-registering and asking again.
        std::chrono::milliseconds repairPause{1000};
        // This program's /proc folder, where the helper judges how it was started and how it runs.
        std::filesystem::path process = "/proc/self";
    };

    // The helper daemon managed by systemd, at the default socket.
    HelperClient();
    HelperClient(std::shared_ptr<ServiceManaging> service, Options options);
    HelperClient(const HelperClient&) = delete;
    HelperClient& operator=(const HelperClient&) = delete;

    // Removals may walk large folders; the maintenance commands take minutes; the rest is quick.
    static std::chrono::milliseconds timeoutFor(const HelperRequest& request);
    static HelperStatus statusFrom(const std::expected<ServiceStatus, ServiceError>& status);

    HelperStatus status() override;
    std::expected<void, ServiceError> registerHelper() override;
    std::expected<void, ServiceError> unregisterHelper() override;
    std::expected<HelperResponse, HelperClientError> send(const HelperRequest& request) override;
    bool repair() override;
    std::optional<ClientRefusal> refusal() override;

private:
    [[nodiscard]] bool serviceIs(ServiceStatus wanted) const;
    std::expected<std::string, HelperClientError> deliver(const std::string& bytes,
                                                          std::chrono::milliseconds timeout) const;

    std::shared_ptr<ServiceManaging> service_;
    Options options_;
};

} // namespace sorvane
