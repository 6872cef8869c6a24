#include "core/UnseenOpen.hpp"

#include <cerrno>
#include <fcntl.h>

namespace sorvane {

UniqueFd openUnseen(const std::string& path) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    const int fd = ::open(path.c_str(), flags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return UniqueFd(fd);
    return UniqueFd(::open(path.c_str(), flags));
}

} // namespace sorvane
