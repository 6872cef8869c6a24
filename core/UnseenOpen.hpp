#pragma once

#include <string>

#include "core/UniqueFd.hpp"

namespace sorvane {

// Opens a file to read without making it look recently used: the access time stays where it was for the
// files the user owns (the kernel grants O_NOATIME to the owner only); other files open plainly. Does not
// follow a symbolic link in the last component, never blocks in the open, and gives regular files only
// (anything else fails with EINVAL). Invalid on failure, with errno set.
[[nodiscard]] UniqueFd openUnseen(const std::string& path);

} // namespace sorvane
