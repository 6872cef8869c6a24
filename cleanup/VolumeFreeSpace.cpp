#include "cleanup/VolumeFreeSpace.hpp"

#include <limits>
#include <sys/statvfs.h>

namespace sorvane {

std::optional<std::int64_t> VolumeFreeSpace::freeBytes(const std::string& path) {
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0) return std::nullopt;
    // f_bavail leaves out the blocks kept for root, which this user cannot fill.
    constexpr auto most = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t blockSize = volume.f_frsize == 0 ? 1 : volume.f_frsize;
    if (volume.f_bavail > most / blockSize) return static_cast<std::int64_t>(most);
    return static_cast<std::int64_t>(volume.f_bavail * blockSize);
}

} // namespace sorvane
