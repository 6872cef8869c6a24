#pragma once

namespace sorvane {

// The service manager's word on the helper daemon's registration.
enum class ServiceStatus {
    notRegistered,
    enabled,
    requiresApproval,
    notFound,
    unknown, // a state the service manager has but this program does not know
};

} // namespace sorvane
