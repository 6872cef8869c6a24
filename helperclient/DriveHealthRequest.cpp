/*
 * Sends the drive-health request through the given connection, passes a send error on unchanged,
 * and moves the health log out of the reply's payload.
 */
#include "helperclient/DriveHealthRequest.hpp"

namespace sorvane {

std::expected<DriveHealth, HelperClientError> requestDriveHealth(HelperConnecting& helper) {
    auto response = helper.send(HelperRequest::readDriveHealth());
    if (!response) return std::unexpected(std::move(response.error()));
    auto* health = std::get_if<DriveHealth>(&response->payload);
    if (health == nullptr) return std::unexpected(HelperClientError::badResponse());
    return std::move(*health);
}

} // namespace sorvane
