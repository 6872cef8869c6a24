/*
 * Derives a file's name from its path text alone, without asking the file system.
 */
#include "scanning/LargeFile.hpp"

namespace sorvane {

std::string lastPathComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    // "/" is returned whole, since cutting after its slash would leave nothing.
    if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string LargeFile::name() const {
    return lastPathComponent(path);
}

} // namespace sorvane
