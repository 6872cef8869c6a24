#include "core/FileContents.hpp"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane {

std::expected<std::string, FileSystemError> readWholeFile(const std::filesystem::path& path,
                                                          std::size_t maxBytes, FinalLink finalLink) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; the kind is judged on what was
    // opened, never on the name before.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY |
                                            (finalLink == FinalLink::refuse ? O_NOFOLLOW : 0));
    if (fd < 0)
        return std::unexpected(FileSystemError::fromErrno(errno, path.string()));
    const auto fail = [&](int errorNumber) {
        ::close(fd);
        return std::unexpected(FileSystemError::fromErrno(errorNumber, path.string()));
    };
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(errno);
    if (S_ISDIR(status.st_mode))
        return fail(EISDIR);
    if (!S_ISREG(status.st_mode))
        return fail(EINVAL);
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        return fail(EFBIG);
    std::string contents;
    contents.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // The file may grow while it is read.
        if (contents.size() + static_cast<std::size_t>(count) > maxBytes)
            return fail(EFBIG);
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
