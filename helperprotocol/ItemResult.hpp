#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sorvane {

// The helper's outcome for one path of a removal.
struct ItemResult {
    std::string path;
    bool removed = false;              // nothing was skipped (in a dry run: nothing would be)
    std::int64_t freedBytes = 0;       // freed, or that would be freed in a dry run
    std::optional<std::string> reason; // why something was not removed

    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

void to_json(nlohmann::json& j, const ItemResult& result);
void from_json(const nlohmann::json& j, ItemResult& result);

} // namespace sorvane
