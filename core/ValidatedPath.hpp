#pragma once

#include <cstdint>

#include "core/CanonicalPath.hpp"
#include "core/FileStat.hpp"

namespace sorvane {

// A path that passed validation, with the identity it had then, so a deletion can tell a swapped file.
struct ValidatedPath {
    CanonicalPath path;
    // The deepest allowed root that holds the path.
    CanonicalPath root;
    // The path's own status (a final link not followed) at validation time; its mount id is the root's.
    FileStat stat;
    std::uint64_t rootDevice = 0;

    friend bool operator==(const ValidatedPath&, const ValidatedPath&) = default;
};

} // namespace sorvane
