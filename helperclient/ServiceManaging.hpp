#pragma once

#include <expected>

#include "helperclient/ServiceError.hpp"
#include "helperclient/ServiceStatus.hpp"

namespace sorvane {

// The system's service manager as far as the helper daemon's registration goes. Calls may block:
// registering can wait minutes for an administrator's approval.
class ServiceManaging {
public:
    virtual ~ServiceManaging() = default;

    // An error when the service manager cannot be asked at all.
    virtual std::expected<ServiceStatus, ServiceError> status() = 0;
    virtual std::expected<void, ServiceError> registerService() = 0;
    virtual std::expected<void, ServiceError> unregisterService() = 0;
    // Shows the person where a waiting registration is approved.
    virtual void openApprovalSettings() = 0;
};

} // namespace sorvane
