#pragma once

#include <optional>
#include <string_view>

#include "helper/Authorizing.hpp"
#include "helperprotocol/HelperRequest.hpp"

namespace sorvane::Approvals {

// Removing system files (rotated logs, startup items): asked every time.
inline constexpr std::string_view removeSystemFiles = "com.sorvane.Sorvane.helper.remove-system-files";
// Maintenance tasks and the memory purge: an approval may be kept for a few minutes.
inline constexpr std::string_view runTasks = "com.sorvane.Sorvane.helper.maintain";

// What `request` needs approved; none for requests that change nothing (reading ones and dry runs).
std::optional<Approval> forRequest(const HelperRequest& request);

} // namespace sorvane::Approvals
