#pragma once

#include <expected>
#include <string>
#include <vector>

#include "core/FileStat.hpp"
#include "core/FileSystemError.hpp"

namespace sorvane {

// The one seam through which rule matching, validation and the scanners look at the disk.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The path itself when it is a symbolic link; links before the final component are followed.
    [[nodiscard]] virtual std::expected<FileStat, FileSystemError> stat(const std::string& path) const = 0;

    // Entry names as the kernel gives them (bytes, so a name that is not UTF-8 can be found again),
    // without "." and "..", in text order (unicode::compareText).
    [[nodiscard]] virtual std::expected<std::vector<std::string>, FileSystemError>
    listDirectory(const std::string& path) const = 0;
};

class RealFileSystem final : public FileSystem {
public:
    [[nodiscard]] std::expected<FileStat, FileSystemError> stat(const std::string& path) const override;
    [[nodiscard]] std::expected<std::vector<std::string>, FileSystemError>
    listDirectory(const std::string& path) const override;
};

// Sorts names in text order; shared by every listing so substitutes order like the real one.
void sortNames(std::vector<std::string>& names);

} // namespace sorvane
