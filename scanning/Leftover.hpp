#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/ByteCount.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// A file or folder an application left in the user's Library folder; `path` is its identity.
struct Leftover {
    // `exact` entries were found by the bundle identifier and start ticked; `possible` ones only by the
    // application's name, so they start unticked.
    enum class Match { exact, possible };

    std::string path;
    std::string location; // the Library folder it was found in, e.g. "Caches"
    ByteCount size{};
    Match match = Match::exact;

    friend bool operator==(const Leftover&, const Leftover&) = default;
};

template <> struct EnumTraits<Leftover::Match> {
    static constexpr std::array<std::string_view, 2> names{"exact", "possible"};
};

} // namespace sorvane
