#include "scanning/MacExtension.hpp"

namespace sorvane {

bool MacExtension::isRemovable(std::string_view home) const {
    const std::string library = std::string(home) + "/Library/";
    return state == State::fixed && !parentApp && path.starts_with(library);
}

} // namespace sorvane
