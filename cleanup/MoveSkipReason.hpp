#pragma once

#include <array>
#include <string_view>

#include "core/RawEnum.hpp"

namespace sorvane {

// Why a file was not copied; nothing was written for it.
enum class MoveSkipReason {
    badDestination,
    sameFolder,
    destinationInsideSource,
    notRegularFile,
    rejectedByValidator,
    deniedDestination,
    noSpace,
    cancelled,
};

template <> struct EnumTraits<MoveSkipReason> {
    static constexpr std::array<std::string_view, 8> names{
        "badDestination", "sameFolder",          "destinationInsideSource",
        "notRegularFile", "rejectedByValidator", "deniedDestination",
        "noSpace",        "cancelled",
    };
};

} // namespace sorvane
