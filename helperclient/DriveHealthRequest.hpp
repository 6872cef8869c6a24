#pragma once

#include <expected>

#include "helperclient/HelperConnecting.hpp"
#include "helperprotocol/DriveHealth.hpp"

namespace sorvane {

// Asks the helper for the start-up drive's health log. Blocks like `send`, and fails like it; an
// answer of another kind is a bad response.
std::expected<DriveHealth, HelperClientError> requestDriveHealth(HelperConnecting& helper);

} // namespace sorvane
