#include "core/UnseenOpen.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace sorvane {

UniqueFd openUnseen(const std::string& path) {
    // Non-blocking, so that a FIFO put in a file's place after the walk saw it does not wait for a writer.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    UniqueFd fd(::open(path.c_str(), flags | O_NOATIME));
    if (!fd.valid() && errno == EPERM) fd = UniqueFd(::open(path.c_str(), flags));
    if (!fd.valid()) return fd;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return UniqueFd();
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return UniqueFd();
    }
    return fd;
}

} // namespace sorvane
