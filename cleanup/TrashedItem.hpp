#pragma once

#include <cstdint>
#include <string>

namespace sorvane {

// One item a clean-up moved to the Trash, as it lies there: enough to tell later whether that very item is
// still in the Trash.
struct TrashedItem {
    std::string path;        // in the Trash's "files" folder
    std::uint64_t inode = 0; // a name the Trash gives again later belongs to another item
    std::int64_t bytes = 0;  // allocated when it went

    friend bool operator==(const TrashedItem&, const TrashedItem&) = default;
};

} // namespace sorvane
