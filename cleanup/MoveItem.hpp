#pragma once

#include <cstdint>
#include <string>

namespace sorvane {

// A file the user picked to move, with the size the scan found.
struct MoveItem {
    std::string path;
    std::int64_t size = 0;

    friend bool operator==(const MoveItem&, const MoveItem&) = default;
};

} // namespace sorvane
