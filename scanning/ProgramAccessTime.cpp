#include "scanning/ProgramAccessTime.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace sorvane {

std::optional<std::chrono::system_clock::time_point> programAccessTime(const std::string& path) {
    struct statx record {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_ATIME, &record) != 0 ||
        (record.stx_mask & STATX_ATIME) == 0) {
        return std::nullopt;
    }
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0 || (volume.f_flag & ST_NOATIME) != 0) return std::nullopt;
    using Clock = std::chrono::system_clock;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(record.stx_atime.tv_sec) + std::chrono::nanoseconds(record.stx_atime.tv_nsec)));
}

} // namespace sorvane
