#include "cleanup/SupportDirectory.hpp"

namespace sorvane::SupportDirectory {

std::filesystem::path url(std::string_view home) {
    return std::filesystem::path(home) / "Library" / "Application Support" / "Sorvane";
}

} // namespace sorvane::SupportDirectory
