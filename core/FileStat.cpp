/*
 * Turns kernel status records into `FileStat`, for a path or for an open descriptor. Both calls
 * ask for the same fields and convert through `fromStatx`, so their results can be compared with
 * each other. A failed call hands back errno, read before anything else can overwrite it.
 */
#include "core/FileStat.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace sorvane {

FileStat FileStat::fromStatx(const struct statx& record) {
    FileStat stat;
    switch (record.stx_mode & S_IFMT) {
    case S_IFREG: stat.kind = FileKind::file; break;
    case S_IFDIR: stat.kind = FileKind::directory; break;
    case S_IFLNK: stat.kind = FileKind::symlink; break;
    default: stat.kind = FileKind::other; break;
    }
    stat.device = makedev(record.stx_dev_major, record.stx_dev_minor);
    stat.inode = record.stx_ino;
    // The mask names the attributes the file system reports at all; a bit outside it says nothing
    // about the file.
    if ((record.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0 &&
        (record.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0) {
        stat.flags |= kSystemImmutable;
    }
    stat.linkCount = record.stx_nlink;
    // statx counts in 512-byte units whatever the file system's block size: 8 blocks are 4096
    // bytes. A sparse file can therefore come out below its logical size.
    stat.allocatedSize = static_cast<std::int64_t>(record.stx_blocks) * 512;
    stat.logicalSize = static_cast<std::int64_t>(record.stx_size);
    // Content written at second 100 and permissions changed at 250 give 250.
    stat.modificationTime = std::max<std::int64_t>(record.stx_mtime.tv_sec, record.stx_ctime.tv_sec);
    if ((record.stx_mask & STATX_MNT_ID) != 0) stat.mountId = record.stx_mnt_id;
    return stat;
}

// The mount id lets callers tell a bind mount of the same file system from a plain folder.
constexpr unsigned kStatxFields = STATX_BASIC_STATS | STATX_MNT_ID;

std::expected<FileStat, int> statAt(int directoryFd, const std::string& path, bool followFinalLink) {
    struct statx record {};
    const int flags = (followFinalLink ? 0 : AT_SYMLINK_NOFOLLOW) | AT_STATX_SYNC_AS_STAT;
    if (::statx(directoryFd, path.c_str(), flags, kStatxFields, &record) != 0) {
        return std::unexpected(errno);
    }
    return FileStat::fromStatx(record);
}

std::expected<FileStat, int> statDescriptor(int fd) {
    struct statx record {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kStatxFields, &record) != 0) {
        return std::unexpected(errno);
    }
    return FileStat::fromStatx(record);
}

} // namespace sorvane
