/*
 * Writes the contents to a temporary file in the target's folder, because a rename cannot cross
 * file systems, and then renames it over the target. The data is flushed before the rename, so the
 * name does not point to contents still missing from the disk. Once the temporary file is open,
 * each failure up to the rename removes it and reports the target's path.
 */
#include "core/AtomicFile.hpp"
#include "core/UniqueFd.hpp"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace sorvane {

namespace {

std::string temporaryName(const std::filesystem::path& path) {
    // Unique across processes and threads without shared state; O_EXCL catches the rest.
    const auto tick = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
           std::to_string(::gettid()) + "." + std::to_string(tick) + ".tmp";
}

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the data: 4 of 10 bytes leave 6 for the next round.
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

std::expected<void, FileSystemError> writeFileAtomically(const std::filesystem::path& path,
                                                         std::string_view contents) {
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::filesystem::path temporary;
    int fd = -1;
    // Only a taken name is worth another try, as each attempt reads the clock for a new one; other
    // errors end the loop at once.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder / temporaryName(path);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return std::unexpected(FileSystemError::fromErrno(errno, path.string()));

    UniqueFd file(fd);
    const auto fail = [&](int errorNumber) {
        ::unlink(temporary.c_str());
        return std::unexpected(FileSystemError::fromErrno(errorNumber, path.string()));
    };
    if (!writeAll(file.get(), contents) || ::fsync(file.get()) != 0) {
        // Saved first, because closing and unlinking may change errno.
        const int errorNumber = errno;
        file.close();
        return fail(errorNumber);
    }
    // Some file systems report a failed write only on close, so the result is checked before the
    // old file is replaced.
    if (file.close() != 0)
        return fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(errno);

    // The rename is durable only once the folder is; a failure here leaves a complete file either way.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

} // namespace sorvane
