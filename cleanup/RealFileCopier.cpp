#include "cleanup/RealFileCopier.hpp"
#include "core/UniqueFd.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sorvane {
namespace {

FileCopier::Error failure(int errorNumber) {
    return FileCopier::Error{false, errorNumber};
}

bool kernelCopyUnsupported(int errorNumber) {
    // Another file system, an old kernel, or a file system without the operation: copy through user space.
    return errorNumber == EXDEV || errorNumber == ENOSYS || errorNumber == EINVAL ||
           errorNumber == EOPNOTSUPP || errorNumber == ENOTSUP;
}

std::expected<void, FileCopier::Error> copyContents(int in, int out, std::size_t chunkSize,
                                                    const std::function<bool()>& isCancelled) {
    bool kernelCopy = true;
    std::vector<char> buffer;
    for (;;) {
        if (isCancelled && isCancelled()) return std::unexpected(FileCopier::Error{true, 0});
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, chunkSize, 0);
            if (copied > 0) continue;
            if (copied == 0) return {};
            if (errno == EINTR) continue;
            if (!kernelCopyUnsupported(errno)) return std::unexpected(failure(errno));
            // A failed call moves neither offset, so the user-space copy carries on where it stopped.
            kernelCopy = false;
            buffer.resize(std::min<std::size_t>(chunkSize, std::size_t{1} << 20));
        }
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) return {};
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(failure(errno));
        }
        for (ssize_t written = 0; written < got;) {
            const ssize_t put =
                ::write(out, buffer.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0) {
                if (errno == EINTR) continue;
                return std::unexpected(failure(errno));
            }
            written += put;
        }
    }
}

void flushFolderOf(const std::string& path) {
    const auto folder = std::filesystem::path(path).parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The name of the copy must survive a crash as well as its data; a folder that cannot be flushed still
    // holds a complete file, so this is not a failure of the copy.
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

std::expected<void, FileCopier::Error> RealFileCopier::copy(const std::string& source,
                                                            const std::string& destination,
                                                            const std::function<bool()>& isCancelled) const {
    // Non-blocking: a FIFO put in the listed file's place must not hold the move.
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) return std::unexpected(failure(errno));
    struct stat sourceStat {};
    if (::fstat(in.get(), &sourceStat) != 0) return std::unexpected(failure(errno));
    if (!S_ISREG(sourceStat.st_mode)) return std::unexpected(failure(EINVAL));

    UniqueFd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) return std::unexpected(failure(errno));
    struct stat created {};
    (void)::fstat(out.get(), &created);

    // Only the file this call created is removed: should the name have been replaced meanwhile, the
    // stranger's file stays.
    const auto discard = [&](FileCopier::Error error) -> std::expected<void, FileCopier::Error> {
        if (out.get() >= 0) out.close();
        struct stat now {};
        if (::lstat(destination.c_str(), &now) == 0 && now.st_dev == created.st_dev &&
            now.st_ino == created.st_ino)
            ::unlink(destination.c_str());
        return std::unexpected(error);
    };

    if (auto copied = copyContents(in.get(), out.get(), chunkSize_, isCancelled); !copied)
        return discard(copied.error());
    if (::fchmod(out.get(), sourceStat.st_mode & 07777) != 0) return discard(failure(errno));
    const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
    if (::futimens(out.get(), times) != 0) return discard(failure(errno));
    if (::fsync(out.get()) != 0) return discard(failure(errno));
    if (out.close() != 0) return discard(failure(errno));
    flushFolderOf(destination);
    return {};
}

} // namespace sorvane
