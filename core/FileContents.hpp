#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

#include "core/FileSystemError.hpp"

namespace sorvane {

// Larger store files are damaged: none of ours comes near it.
inline constexpr std::size_t maxWholeFileBytes = 64u << 20;

// Whether a symbolic link in the last component is read through. A file found by walking a folder whose
// kind was already judged is read with `refuse`, so a link swapped into its place fails (ELOOP).
enum class FinalLink { follow, refuse };

// The whole content of a regular file. A folder fails as `other` (EISDIR), any other kind of file (a
// FIFO, a device such as /dev/zero) as `other` (EINVAL) without a read that could block or never end, and
// a file above `maxBytes` as `other` (EFBIG).
std::expected<std::string, FileSystemError> readWholeFile(const std::filesystem::path& path,
                                                          std::size_t maxBytes = maxWholeFileBytes,
                                                          FinalLink finalLink = FinalLink::follow);

// Creates `path` and its missing parents with default attributes; an existing folder is no error,
// an existing file in the way is `notADirectory`.
std::expected<void, FileSystemError> createDirectories(const std::filesystem::path& path);

} // namespace sorvane
