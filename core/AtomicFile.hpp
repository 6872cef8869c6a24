#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "core/FileSystemError.hpp"

namespace sorvane {

// Replaces the file at `path` with `contents` whole: a temporary file beside it is written, flushed to
// disk and renamed over it, so a reader (also in another process) sees the old or the new content,
// never a part. The folder must exist. A new file gets the usual permissions (0666 less the umask).
// On failure the old file is left as it was and no temporary file remains.
std::expected<void, FileSystemError> writeFileAtomically(const std::filesystem::path& path,
                                                         std::string_view contents);

} // namespace sorvane
