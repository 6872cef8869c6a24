#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace sorvane::testing {

// Deletes `path` and makes it again with `make` until the file system hands out its old inode number
// again, as ext4 does at once; where it never does, the new item differs by its inode as well.
inline void remakeInPlace(const std::string& path, const std::function<void()>& make) {
    const auto inode = [&] {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const auto before = inode();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::remove_all(path);
        make();
        if (inode() == before) return;
    }
}

} // namespace sorvane::testing
