#include "core/ListNavigation.hpp"

namespace sorvane {

std::optional<std::size_t> ListNavigation::targetIndex(std::optional<std::size_t> current, std::size_t count,
                                                       ListMove move, int pageSize) {
    if (count == 0)
        return std::nullopt;
    const std::size_t last = count - 1;
    const auto page = static_cast<std::size_t>(std::max(pageSize, 1));
    // A position past the end cannot come from a search; treat it like one that was not found.
    if (current && *current > last)
        current.reset();

    switch (move) {
    case ListMove::first:
        return 0;
    case ListMove::last:
        return last;
    case ListMove::up:
        return current ? (*current == 0 ? 0 : *current - 1) : last;
    case ListMove::down:
        return current ? std::min(*current + 1, last) : 0;
    case ListMove::pageUp:
        return current ? (*current < page ? 0 : *current - page) : last;
    case ListMove::pageDown:
        return current ? (last - *current < page ? last : *current + page) : 0;
    }
    return std::nullopt;
}

} // namespace sorvane
