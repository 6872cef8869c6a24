/*
 * Defines the phases of a clean-up and their raw names, matched by position.
 */
#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

enum class CleanPhase { idle, working, done };

template <> struct EnumTraits<CleanPhase> {
    static constexpr std::array<std::string_view, 3> names{"idle", "working", "done"};
};

} // namespace sorvane
