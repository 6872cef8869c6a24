#include "cleanup/DamagedFile.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace sorvane {

std::expected<std::filesystem::path, FileSystemError>
keepDamagedFileAside(const std::filesystem::path& file) {
    for (int number = 1;; ++number) {
        std::filesystem::path target = file;
        target += number == 1 ? std::string(".bad") : ".bad." + std::to_string(number);
        // No replacing: an older damaged copy is as much the user's data as this one.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        if (errno == EINVAL) {
            // A file system without the no-replace rename: test, then rename.
            struct stat status {};
            if (::lstat(target.c_str(), &status) == 0)
                continue;
            if (::rename(file.c_str(), target.c_str()) == 0)
                return target;
        }
        if (errno != EEXIST)
            return std::unexpected(FileSystemError::fromErrno(errno, file.string()));
    }
}

} // namespace sorvane
