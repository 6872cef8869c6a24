#include "helper/LinuxStartupFile.hpp"

#include <algorithm>

namespace sorvane::LinuxStartupFile {

bool isValidServiceName(std::string_view name) {
    if (name.size() > 255 || !name.ends_with(".service") || name.size() == 8) return false;
    if (name.front() == '-' || name.front() == '.') return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view(":_.@-\\").find(c) != std::string_view::npos;
    });
}

} // namespace sorvane::LinuxStartupFile
