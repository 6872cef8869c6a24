#pragma once

#include <vector>

namespace sorvane {

// Squarified treemap: rectangles tiling an area, each in proportion to its size, kept near square.
struct Treemap {
    struct Tile {
        int index = 0; // position of the tile's size in the input
        double x = 0;  // from the area's left edge
        double y = 0;  // from the area's top edge, growing downwards
        double width = 0;
        double height = 0;

        friend bool operator==(const Tile&, const Tile&) = default;
    };

    // One tile per size above zero, largest first (equal sizes in input order). Zero, negative and NaN
    // sizes get no tile; a width or height not above zero gives no tiles at all.
    [[nodiscard]] static std::vector<Tile> layout(const std::vector<double>& sizes, double width,
                                                  double height);
};

} // namespace sorvane
