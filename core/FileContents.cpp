#include "core/FileContents.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

std::expected<std::string, FileSystemError> readWholeFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(FileSystemError::fromErrno(errno, path.string()));
    std::string contents;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0)
        contents.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int errorNumber = errno;
            ::close(fd);
            return std::unexpected(FileSystemError::fromErrno(errorNumber, path.string()));
        }
        contents.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return contents;
}

std::expected<void, FileSystemError> createDirectories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        // An existing non-folder anywhere on the way reports EEXIST or ENOTDIR, depending on where.
        const int errorNumber = error.value() == EEXIST ? ENOTDIR : error.value();
        return std::unexpected(FileSystemError::fromErrno(errorNumber, path.string()));
    }
    if (!std::filesystem::is_directory(path, error)) {
        return std::unexpected(FileSystemError::fromErrno(ENOTDIR, path.string()));
    }
    return {};
}

} // namespace sorvane
