#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/FileSystemError.hpp"

namespace sorvane {

// The whole content of a file, following symbolic links. A folder fails as `other` (EISDIR).
std::expected<std::string, FileSystemError> readWholeFile(const std::filesystem::path& path);

// Creates `path` and its missing parents with default attributes; an existing folder is no error,
// an existing file in the way is `notADirectory`.
std::expected<void, FileSystemError> createDirectories(const std::filesystem::path& path);

} // namespace sorvane
