/*
 * Adds up the heights of the panel's parts, then keeps the longer application list only if header,
 * content and that list together stay within maxHeight.
 */
#include "core/MenuBarPanelLayout.hpp"

#include <algorithm>

namespace sorvane {

MenuBarPanelLayout::Result MenuBarPanelLayout::compute(bool showsJunkSuggestion, int tileRows,
                                                       bool showsHint) {
    // Measured heights of the panel's parts, in points.
    constexpr double tileRowHeight = 29;
    constexpr double tileRowGap = 22;
    constexpr double fixedParts = 21 + 4 + 96 + 41 + 36;
    constexpr double junkSuggestionHeight = 60;
    constexpr double hintHeight = 16;
    constexpr double appListHeight = 249;

    const double rows = std::max(tileRows, 0);
    double height = tileRowGap * std::max(rows - 1, 0.0) + tileRowHeight * rows + fixedParts;
    if (showsJunkSuggestion)
        height += junkSuggestionHeight;
    if (showsHint)
        height += hintHeight;

    const int optionsShown = (showsJunkSuggestion ? 1 : 0) + (showsHint ? 1 : 0);
    const double header = 72 + 18 * optionsShown;

    // Two tile rows with the hint give 90 + 294 + 249 = 633, which fits, so five applications;
    // with the junk suggestion instead, 90 + 338 + 249 = 677 leaves three.
    const int appRows = header + height + appListHeight <= maxHeight ? fullAppRows : compactAppRows;
    return Result{appRows, height};
}

} // namespace sorvane
