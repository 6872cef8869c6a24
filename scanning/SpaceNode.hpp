#pragma once

#include <string>
#include <string_view>

#include "core/ByteCount.hpp"

namespace sorvane {

// One entry of a listed folder on the space map; identified by its path.
struct SpaceNode {
    // The entry's absolute path, its name as the kernel gives it (bytes, so the entry can be found again).
    std::string path;
    // Allocated bytes: of everything under a measured folder or package, of a file; zero when unmeasured.
    ByteCount size;
    // A folder the user can open; false for files, packages and entries that are neither measured nor
    // openable.
    bool isDirectory = false;
    bool measured = false;

    // The last component of the path.
    [[nodiscard]] std::string_view name() const;

    friend bool operator==(const SpaceNode&, const SpaceNode&) = default;
};

} // namespace sorvane
