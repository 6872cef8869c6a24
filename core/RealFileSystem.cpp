/*
 * Reads file status and folder listings from the disk and turns errno values into FileSystemError,
 * keeping the path and the number. Listings leave out "." and ".." and are sorted, so their order
 * does not follow the disk's.
 */
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>

#include "core/FileSystem.hpp"
#include "core/Unicode.hpp"

namespace sorvane {

FileSystemError FileSystemError::fromErrno(int errorNumber, std::string path) {
    switch (errorNumber) {
    case ENOENT: return {Kind::notFound, std::move(path), errorNumber};
    case EPERM:
    case EACCES: return {Kind::permissionDenied, std::move(path), errorNumber};
    case ENOTDIR: return {Kind::notADirectory, std::move(path), errorNumber};
    default: return {Kind::other, std::move(path), errorNumber};
    }
}

void sortNames(std::vector<std::string>& names) {
    // A stable sort keeps names that textLess ranks as equal in the order they were read.
    std::ranges::stable_sort(
        names, [](const std::string& a, const std::string& b) { return unicode::textLess(a, b); });
}

std::expected<FileStat, FileSystemError> RealFileSystem::stat(const std::string& path) const {
    // PathValidator looks for FileKind::symlink in this result, so a link has to be reported as
    // itself, not as its target.
    auto result = statAt(AT_FDCWD, path, false);
    if (!result) return std::unexpected(FileSystemError::fromErrno(result.error(), path));
    return *result;
}

std::expected<std::vector<std::string>, FileSystemError>
RealFileSystem::listDirectory(const std::string& path) const {
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return std::unexpected(FileSystemError::fromErrno(errno, path));
    std::vector<std::string> names;
    // An error of readdir ends the listing like its end.
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name, std::strlen(entry->d_name));
        if (name == "." || name == "..") continue;
        // The name is copied because the next readdir may overwrite the entry.
        names.emplace_back(name);
    }
    ::closedir(directory);
    sortNames(names);
    return names;
}

} // namespace sorvane
