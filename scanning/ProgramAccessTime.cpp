#include "scanning/ProgramAccessTime.hpp"

#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace sorvane {

std::optional<std::chrono::system_clock::time_point> programAccessTime(const std::string& path) {
    struct statx record {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_ATIME | STATX_BTIME | STATX_MTIME, &record) !=
            0 ||
        (record.stx_mask & STATX_ATIME) == 0) {
        return std::nullopt;
    }
    // Never started since it was installed: read last when it was written, which is no use of it. The
    // install is its birth where the file system keeps one, else its last write.
    const auto nanoseconds = [](const statx_timestamp& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    const bool born = (record.stx_mask & STATX_BTIME) != 0;
    if (born || (record.stx_mask & STATX_MTIME) != 0) {
        const auto installed = nanoseconds(born ? record.stx_btime : record.stx_mtime);
        const auto accessed = nanoseconds(record.stx_atime);
        if (accessed >= installed && accessed - installed <= 1'000'000'000) return std::nullopt;
    }
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0 || (volume.f_flag & ST_NOATIME) != 0) return std::nullopt;
    using Clock = std::chrono::system_clock;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(record.stx_atime.tv_sec) + std::chrono::nanoseconds(record.stx_atime.tv_nsec)));
}

} // namespace sorvane
