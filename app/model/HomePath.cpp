#include "app/model/HomePath.hpp"

namespace sorvane {

std::string abbreviateHome(std::string_view path, std::string_view home) {
    while (home.size() > 1 && home.ends_with('/')) home.remove_suffix(1);
    // Without a home folder every path would start with it.
    if (home.empty()) return std::string(path);
    if (path == home) return "~";
    if (path.starts_with(home) && path.size() > home.size() && path[home.size()] == '/') {
        return "~" + std::string(path.substr(home.size()));
    }
    return std::string(path);
}

} // namespace sorvane
