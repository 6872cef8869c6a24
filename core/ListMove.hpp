#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// The keys that move a list's selection: arrows, Home, End, Page Up, Page Down.
enum class ListMove { up, down, first, last, pageUp, pageDown };

template <> struct EnumTraits<ListMove> {
    static constexpr std::array<std::string_view, 6> names{"up",   "down",   "first",
                                                           "last", "pageUp", "pageDown"};
};

} // namespace sorvane
