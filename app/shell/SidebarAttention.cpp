/*
 * Decides from the given inputs alone, keeping no state, whether an area earns an attention dot;
 * only space and speed have a rule.
 */
#include "app/shell/SidebarAttention.hpp"

#include <algorithm>

namespace sorvane {

bool needsAttention(AppArea area, const SidebarAttentionInputs& inputs) {
    switch (area) {
    case AppArea::space:
        // The limit is inclusive: 100'000'000 selected bytes count, 99'999'999 do not.
        return inputs.junkSelectedBytes && *inputs.junkSelectedBytes >= junkAttentionBytes &&
               !inputs.junkFixed;
    case AppArea::speed:
        return std::ranges::any_of(
                   inputs.startupStatuses,
                   [](StartupItem::Status status) { return status != StartupItem::Status::ok; }) ||
               inputs.memoryPressure != MemorySnapshot::Pressure::normal;
    case AppArea::home:
    case AppArea::apps:
    case AppArea::privacy:
    case AppArea::settings: return false;
    }
    return false;
}

} // namespace sorvane
