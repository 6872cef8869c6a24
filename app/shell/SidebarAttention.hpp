#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/shell/AppArea.hpp"
#include "scanning/MemorySnapshot.hpp"
#include "scanning/StartupItem.hpp"

namespace sorvane {

// What the sidebar's attention dots look at in the feature models.
struct SidebarAttentionInputs {
    // The selected bytes of the junk report; nothing while there is no report.
    std::optional<std::int64_t> junkSelectedBytes{};
    // The checkup has fixed its junk finding.
    bool junkFixed = false;
    std::vector<StartupItem::Status> startupStatuses{};
    MemorySnapshot::Pressure memoryPressure = MemorySnapshot::Pressure::normal;

    friend bool operator==(const SidebarAttentionInputs&, const SidebarAttentionInputs&) = default;
};

// Junk worth 100 MB waiting on a report the checkup has not cleaned, or a broken or suspicious startup
// item, or memory under pressure. The other areas never ask for attention.
inline constexpr std::int64_t junkAttentionBytes = 100'000'000;
bool needsAttention(AppArea area, const SidebarAttentionInputs& inputs);

} // namespace sorvane
