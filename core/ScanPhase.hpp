#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// Where a scan stands; also the three-state progress of tune-up tasks and of the checkup.
enum class ScanPhase { idle, working, done };

template <> struct EnumTraits<ScanPhase> {
    static constexpr std::array<std::string_view, 3> names{"idle", "working", "done"};
};

} // namespace sorvane
