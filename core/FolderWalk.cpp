/*
 * Opens a folder by stepping from one directory descriptor to the next, so each name is resolved
 * inside the folder just opened; a path without components yields "/" itself.
 */
#include "core/FolderWalk.hpp"

#include <cerrno>
#include <fcntl.h>
#include <utility>

namespace sorvane {

bool isSingleName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool meansChanged(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP;
}

std::expected<UniqueFd, int> openFolderWithoutLinks(const CanonicalPath& path) {
    constexpr int kPassageFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd current(::open("/", kPassageFlags));
    if (!current.valid()) return std::unexpected(errno);
    for (const auto& component : path.components()) {
        // O_NOFOLLOW guards only the last part of a name: "a/b" could pass through a link at "a",
        // and ".." would climb back.
        if (!isSingleName(component)) return std::unexpected(EINVAL);
        UniqueFd next(::openat(current.get(), component.c_str(), kPassageFlags));
        if (!next.valid()) return std::unexpected(errno);
        current = std::move(next);
    }
    return current;
}

} // namespace sorvane
