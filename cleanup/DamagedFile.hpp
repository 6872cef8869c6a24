#pragma once

#include <expected>
#include <filesystem>

#include "core/FileSystemError.hpp"

namespace sorvane {

// Moves a data file that cannot be read or decoded out of the way before a store rewrites it, so the
// user's data in it survives for repair: to "<name>.bad", or "<name>.bad.2", ".bad.3", … when earlier
// damaged copies are kept already. Returns the new path.
std::expected<std::filesystem::path, FileSystemError> keepDamagedFileAside(const std::filesystem::path& file);

} // namespace sorvane
