#include "core/FileIdentity.hpp"

#include <sys/stat.h>

namespace sorvane {

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    struct stat record {};
    if (::lstat(path.c_str(), &record) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(record.st_dev), static_cast<std::uint64_t>(record.st_ino)};
}

} // namespace sorvane
