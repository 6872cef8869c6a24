/*
 * Tells an inode from a later one that was given the same number, by adding a stamp to device,
 * inode and kind. `of` takes one status record and picks the stamp in falling order of trust:
 * birth time, generation, status-change time. Only the generation needs the file opened.
 * `survivesMoveAs` compares two such results across a rename.
 */
#include "core/FileIdentity.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include "core/UniqueFd.hpp"

namespace sorvane {

namespace {

std::int64_t nanoseconds(const struct statx_timestamp& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The inode generation, for files and folders only: opening anything else (a pipe, a device) may block
// or act. The open descriptor must still be the inode that was looked at.
std::optional<std::int64_t> generationOf(const std::string& path, const FileStat& status) {
    if (status.kind != FileKind::file && status.kind != FileKind::directory) return std::nullopt;
    // O_NOFOLLOW and O_NONBLOCK cover a path swapped since it was looked at: a link fails to open,
    // and a FIFO does not make the open wait for a writer.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return std::nullopt;
    const auto opened = statDescriptor(fd.get());
    if (!opened || opened->device != status.device || opened->inode != status.inode) return std::nullopt;
    long generation = 0;
    if (::ioctl(fd.get(), FS_IOC_GETVERSION, &generation) != 0) return std::nullopt;
    // Going through an unsigned 32-bit type keeps the stamp from turning negative: 0xFFFFFFFF
    // becomes 4294967295, not -1.
    return static_cast<std::uint32_t>(generation);
}

} // namespace

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    struct statx record {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                STATX_BASIC_STATS | STATX_BTIME, &record) != 0) {
        return std::nullopt;
    }
    const FileStat status = FileStat::fromStatx(record);
    FileIdentity identity{status.device, status.inode, status.kind};
    // The kernel leaves this bit out when the file system has no birth time; the field must not be
    // read as a time then.
    if ((record.stx_mask & STATX_BTIME) != 0) {
        identity.birth = Birth::time;
        identity.stamp = nanoseconds(record.stx_btime);
    } else if (const auto generation = generationOf(path, status)) {
        identity.birth = Birth::generation;
        identity.stamp = *generation;
    } else {
        identity.birth = Birth::statusChange;
        identity.stamp = nanoseconds(record.stx_ctime);
    }
    return identity;
}

bool FileIdentity::survivesMoveAs(const FileIdentity& moved) const {
    if (birth == Birth::statusChange && moved.birth == Birth::statusChange) {
        return device == moved.device && inode == moved.inode && kind == moved.kind;
    }
    // With different stamp sources on the two sides this is false, since `birth` is compared as
    // well.
    return *this == moved;
}

} // namespace sorvane
