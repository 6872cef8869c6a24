#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvane {

// A message the helper may send on a connection before its one reply, to a client that asked for them:
// while an administrator is being asked, the client's time-out for the request does not run, and it
// starts again once the approval is given.
enum class HelperNotice { waitingForApproval, approved };

namespace HelperNotices {

std::string encode(HelperNotice notice);
// The notice a frame carries; none when the frame is something else (a reply).
std::optional<HelperNotice> decode(std::string_view frame);

} // namespace HelperNotices

} // namespace sorvane
