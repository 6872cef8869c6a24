#pragma once

#include <cstddef>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace sorvane::testing {

// A file of `size` bytes of filler; a tree generator's, so a failure only leaves the file short.
inline void writeFillerFile(const std::string& path, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::string content(size, 'x');
    const bool written = size == 0 || ::write(fd, content.data(), size) == static_cast<ssize_t>(size);
    ::close(fd);
    (void)written;
}

} // namespace sorvane::testing
