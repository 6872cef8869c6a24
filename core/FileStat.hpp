#pragma once

#include <cstdint>
#include <expected>
#include <string>

struct statx;

namespace sorvane {

enum class FileKind { file, directory, symlink, other };

// The status of one path whose final symbolic link is not followed.
struct FileStat {
    FileKind kind = FileKind::other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // BSD-style flags word. Linux has no such word: the immutable and append-only attributes
    // both set kSystemImmutable (neither file can be unlinked); kRestricted is never set.
    std::uint32_t flags = 0;
    std::uint64_t linkCount = 0;
    std::int64_t allocatedSize = 0; // blocks × 512
    std::int64_t logicalSize = 0;
    // The later of the content-modification and status-change times, whole seconds.
    std::int64_t modificationTime = 0;
    // The kernel's mount id; 0 when unknown (substitute file systems). A bind mount of the same file
    // system keeps the device number, so crossings are judged by device and mount id together.
    std::uint64_t mountId = 0;

    static constexpr std::uint32_t kUserImmutable = 0x2;
    static constexpr std::uint32_t kSystemImmutable = 0x20000;
    static constexpr std::uint32_t kRestricted = 0x80000;
    static constexpr std::uint32_t kImmutableMask = kUserImmutable | kSystemImmutable;

    [[nodiscard]] bool isRestricted() const { return (flags & kRestricted) != 0; }
    [[nodiscard]] bool isImmutable() const { return (flags & kImmutableMask) != 0; }
    [[nodiscard]] bool isDirectory() const { return kind == FileKind::directory; }

    friend bool operator==(const FileStat&, const FileStat&) = default;

    // The one conversion from a kernel status record.
    static FileStat fromStatx(const struct statx& record);
};

// statx relative to a descriptor (AT_FDCWD for plain paths); the errno on failure.
// `followFinalLink` false describes a symbolic link itself.
std::expected<FileStat, int> statAt(int directoryFd, const std::string& path, bool followFinalLink = false);

// statx of an open descriptor itself.
std::expected<FileStat, int> statDescriptor(int fd);

} // namespace sorvane
