#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cleanup/TrashedItem.hpp"

namespace sorvane {

// What one clean-up did. An item that was not removed is a skip with one short word, never an error.
struct CleanupResult {
    struct Skip {
        std::string path;
        // "policy", "cancelled", "not-allowed", "changed", "permission", "protected", "locked", "too-deep",
        // "error", "trash-failed", "helper-unavailable", "helper", or a word the helper reported.
        std::string reason;

        friend bool operator==(const Skip&, const Skip&) = default;
    };

    // Items (or helper results) removed, or that a dry run counts as removed.
    std::int64_t removedItems = 0;
    // Deleted for good: space the volume has back.
    std::int64_t freedBytes = 0;
    // In the order the skips arose.
    std::vector<Skip> skipped;
    // Seconds.
    double duration = 0;
    // Moved to the Trash: still on the volume until the Trash is emptied, so never counted as freed.
    std::int64_t trashedBytes = 0;
    // Of `removedItems`, those moved to the Trash; the rest were deleted.
    std::int64_t trashedItems = 0;
    // Where each of them lies in the Trash (not in a dry run); kept on this side, never sent.
    std::vector<TrashedItem> trashed{};

    static CleanupResult empty() { return {}; }

    friend bool operator==(const CleanupResult&, const CleanupResult&) = default;
};

void to_json(nlohmann::json& j, const CleanupResult::Skip& skip);
void from_json(const nlohmann::json& j, CleanupResult::Skip& skip);
void to_json(nlohmann::json& j, const CleanupResult& result);
void from_json(const nlohmann::json& j, CleanupResult& result);

} // namespace sorvane
