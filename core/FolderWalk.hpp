#pragma once

#include <expected>
#include <string>

#include "core/CanonicalPath.hpp"
#include "core/UniqueFd.hpp"

namespace sorvane {

// One name relative to an open folder. `CanonicalPath::appending` takes anything, so a component that
// would make openat walk more than one step (and follow links on the way) is refused.
[[nodiscard]] bool isSingleName(const std::string& name);

// The folder `path`, opened one component at a time from "/" as a passage (O_PATH), never through a link:
// a folder swapped for a link on the way fails (ELOOP, ENOTDIR) instead of leading somewhere else.
[[nodiscard]] std::expected<UniqueFd, int> openFolderWithoutLinks(const CanonicalPath& path);

// The errors by which a walk learns that what it checked has moved or been swapped.
[[nodiscard]] bool meansChanged(int error);

} // namespace sorvane
