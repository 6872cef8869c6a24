#pragma once

#include <expected>
#include <string>
#include <sys/types.h>

namespace sorvane {

// The inode of the socket at the other end of the connected Unix stream socket `fd`, as the kernel's
// socket diagnostics report it; the name its holders' /proc/PID/fd entries carry.
std::expected<ino_t, std::string> unixPeerInode(int fd);

} // namespace sorvane
