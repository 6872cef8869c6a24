#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "helper/Authorizing.hpp"
#include "helperprotocol/HelperRequest.hpp"

namespace sorvane::Approvals {

// Removing system files (rotated logs, startup items): asked every time.
inline constexpr std::string_view removeSystemFiles = "com.sorvane.Sorvane.helper.remove-system-files";
// Maintenance tasks and the memory purge: an approval may be kept for a few minutes.
inline constexpr std::string_view runTasks = "com.sorvane.Sorvane.helper.maintain";

// The longest path the prompt shows whole, in characters; longer ones lose their middle.
inline constexpr std::size_t shownPathLength = 120;

// What a task request needs approved; none for requests that change nothing and for removals, whose
// prompt is made from what they will remove.
std::optional<Approval> forTask(const HelperRequest& request);

// The approval for removing `count` files, the first of which is `first`.
Approval removal(std::size_t count, std::string_view first);

// `path` as a prompt may show it: one line, every control, format, direction and invisible character
// (and every byte that is not UTF-8) written as an escape, the backslash doubled, and the middle of a
// long path left out, so that what the administrator reads is what the path is.
std::string shownPath(std::string_view path);

} // namespace sorvane::Approvals
