/*
 * Tells programs from other files by reading at most four bytes from the start of a regular file,
 * leaving its access time as it was.
 */
#include "scanning/ProgramFile.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/UniqueFd.hpp"

namespace sorvane {

ProgramContent programContent(const std::string& path) {
    // Non-blocking: a FIFO renamed to look like a program must not hold the scan.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOATIME));
    if (!fd.valid()) return ProgramContent::unknown;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return ProgramContent::unknown;
    std::array<char, 4> head{};
    ssize_t got = -1;
    do {
        got = ::pread(fd.get(), head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return ProgramContent::unknown;
    const std::string_view start(head.data(), static_cast<std::size_t>(got));
    // The view covers only the bytes read, so an empty file is no program. The literal is split
    // because E is a hex digit and would otherwise join the \x7f escape.
    return start == std::string_view("\x7f" "ELF", 4) || start.starts_with("#!") ? ProgramContent::program
                                                                                  : ProgramContent::notProgram;
}

} // namespace sorvane
