#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/FileIdentity.hpp"

namespace sorvane {

// One item a clean-up moved to the Trash, as it lies there: enough to tell later whether that very item is
// still in the Trash.
struct TrashedItem {
    // When the inode was made, as FileIdentity tells it.
    struct Born {
        FileIdentity::Birth birth = FileIdentity::Birth::statusChange;
        std::int64_t stamp = 0;

        friend bool operator==(const Born&, const Born&) = default;
    };

    std::string path;        // in the Trash's "files" folder
    std::uint64_t inode = 0; // a name the Trash gives again later belongs to another item
    std::int64_t bytes = 0;  // allocated when it went
    // The inode number of an emptied item is given again to new files: only the same number made at the same
    // time is the same item. Lines written before this was recorded have none and match by name and inode.
    std::optional<Born> born{};

    friend bool operator==(const TrashedItem&, const TrashedItem&) = default;
};

} // namespace sorvane
