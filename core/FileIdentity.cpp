#include "core/FileIdentity.hpp"

#include <fcntl.h>

#include "core/FileStat.hpp"

namespace sorvane {

std::optional<FileIdentity> FileIdentity::of(const std::string& path) {
    const auto status = statAt(AT_FDCWD, path);
    if (!status) return std::nullopt;
    return FileIdentity{status->device, status->inode};
}

} // namespace sorvane
