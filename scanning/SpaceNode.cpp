/*
 * Cuts the name out of `path` as a view that must not outlive it.
 */
#include "scanning/SpaceNode.hpp"

namespace sorvane {

std::string_view SpaceNode::name() const {
    const std::string_view whole(path);
    const auto slash = whole.rfind('/');
    return slash == std::string_view::npos ? whole : whole.substr(slash + 1);
}

} // namespace sorvane
