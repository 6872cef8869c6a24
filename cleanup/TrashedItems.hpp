#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cleanup/TrashedItem.hpp"

namespace sorvane {

// Asks the Trash, now, about items a clean-up moved there.
struct TrashedItems {
    // The item lying at `there`, as a clean-up records it; no inode or birth when it cannot be looked at.
    [[nodiscard]] static TrashedItem of(const std::string& there, std::int64_t bytes);
    // The allocated bytes of the item and its record when both are still in the Trash and the item is the
    // one that went (same inode, made when it was); none once it was emptied, restored or removed.
    [[nodiscard]] static std::optional<std::int64_t> stillThere(const TrashedItem& item);
    // The "files" and "info" folders of the trashes the items went to, each once: any change to what a
    // trash holds changes one of them.
    [[nodiscard]] static std::vector<std::string> folders(std::span<const TrashedItem> items);
};

} // namespace sorvane
