/*
 * Checks a layout that divides a rectangle into tiles whose areas follow a list of sizes. Small
 * inputs are compared with exact tiles worked out by hand, which fixes the order, the direction of
 * rows and the handling of ties. Larger inputs go through a shared check of the geometry, which
 * holds whatever arrangement the layout picks.
 */
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "scanning/Treemap.hpp"

namespace sorvane {
namespace {

using Tile = Treemap::Tile;
// Comparisons with NaN are false, so a test such as size > 0 leaves it out without a case of its
// own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTolerance = 1e-9;

// Every tile inside the area, no two overlapping, their areas in proportion to the sizes and together
// filling the area.
void expectTiling(const std::vector<double>& sizes, double width, double height,
                  const std::vector<Tile>& tiles) {
    // Sizes of zero or below and NaN get no tile, so they must not count in the total that the
    // shares are taken from.
    double positiveTotal = 0;
    for (double size : sizes) {
        if (size > 0) positiveTotal += size;
    }
    double covered = 0;
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Tile& tile = tiles[i];
        EXPECT_GE(tile.x, -kTolerance);
        EXPECT_GE(tile.y, -kTolerance);
        EXPECT_LE(tile.x + tile.width, width + 1e-6);
        EXPECT_LE(tile.y + tile.height, height + 1e-6);
        const double area = tile.width * tile.height;
        // The tile's own index finds its size, because tiles come out in another order than the
        // sizes and some sizes have none.
        EXPECT_NEAR(area, sizes[tile.index] / positiveTotal * width * height, 1e-6 * width * height);
        covered += area;
        for (std::size_t j = i + 1; j < tiles.size(); ++j) {
            const Tile& other = tiles[j];
            // The shared length on this axis, zero or negative when the tiles only touch or stand
            // apart. Two tiles overlap only if both axes share more than rounding can explain.
            const double overlapX =
                std::min(tile.x + tile.width, other.x + other.width) - std::max(tile.x, other.x);
            const double overlapY =
                std::min(tile.y + tile.height, other.y + other.height) - std::max(tile.y, other.y);
            EXPECT_FALSE(overlapX > 1e-6 && overlapY > 1e-6)
                << "tiles " << tile.index << " and " << other.index;
        }
    }
    // With no overlaps and no tile outside, a full sum of areas means there are no gaps either.
    EXPECT_NEAR(covered, width * height, 1e-6 * width * height);
}

TEST(Treemap, UnsuitableInputGivesNoTiles) {
    struct Case {
        std::vector<double> sizes;
        double width;
        double height;
    };
    const Case cases[] = {
        {{}, 10, 10},    {{0, 0}, 10, 10}, {{-3, kNaN}, 10, 10}, {{1, 2}, 0, 10},
        {{1, 2}, 10, 0}, {{1, 2}, -5, 10}, {{1, 2}, kNaN, 10},   {{1, 2}, 10, kNaN},
    };
    for (const Case& c : cases) EXPECT_TRUE(Treemap::layout(c.sizes, c.width, c.height).empty());
}

TEST(Treemap, OneSizeCoversTheArea) {
    for (const double size : {1e-300, 1.0, 4.5e12}) {
        const auto tiles = Treemap::layout({size}, 30, 7);
        ASSERT_EQ(tiles.size(), 1U) << size;
        EXPECT_EQ(tiles[0].index, 0);
        EXPECT_EQ(tiles[0].x, 0);
        EXPECT_EQ(tiles[0].y, 0);
        EXPECT_NEAR(tiles[0].width, 30, kTolerance) << size;
        EXPECT_NEAR(tiles[0].height, 7, kTolerance) << size;
    }
}

TEST(Treemap, SizesWithoutTilesAreLeftOutButKeepTheirIndexes) {
    // The two equal sizes share an area of 200, so each gets a 10 by 10 square, side by side.
    EXPECT_EQ(Treemap::layout({0, 5, 5}, 20, 10), (std::vector<Tile>{{1, 0, 0, 10, 10}, {2, 10, 0, 10, 10}}));
    EXPECT_EQ(Treemap::layout({kNaN, -1, 3}, 4, 2), (std::vector<Tile>{{2, 0, 0, 4, 2}}));
}

TEST(Treemap, TieKeepsTheTileInTheRowAndASquareAreaStacksAColumn) {
    // Each tile has area 8. Alone, the first would be 2 by 4; with the second beside it in the
    // column both are 4 by 2. The worst ratio is 2 either way, and the tie keeps them together.
    EXPECT_EQ(Treemap::layout({1, 1}, 4, 4), (std::vector<Tile>{{0, 0, 0, 4, 2}, {1, 0, 2, 4, 2}}));
}

TEST(Treemap, TallAreaLaysRowsAlongTheTop) {
    // Width below height: the first row is a strip along the top edge.
    const auto tiles = Treemap::layout({1, 1}, 2, 8);
    ASSERT_EQ(tiles.size(), 2U);
    // Alone, the first tile is 2 by 4, a ratio of 2. Sharing the strip would make both 1 by 8, so
    // the second starts a new row.
    EXPECT_EQ(tiles[0], (Tile{0, 0, 0, 2, 4}));
    EXPECT_EQ(tiles[1], (Tile{1, 0, 4, 2, 4}));
}

TEST(Treemap, ClassicSquarifiedExample) {
    const std::vector<double> sizes{6, 6, 4, 3, 2, 2, 1};
    const auto tiles = Treemap::layout(sizes, 6, 4);
    ASSERT_EQ(tiles.size(), sizes.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) EXPECT_EQ(tiles[i].index, static_cast<int>(i));
    // The sizes add up to 24, the area itself, so each size is its tile's area. One 6 in the first
    // column is 1.5 by 4, two are 3 by 2 each, and adding the 4 would make a 4 by 1 tile, so the
    // column closes after two.
    EXPECT_EQ(tiles[0], (Tile{0, 0, 0, 3, 2}));
    EXPECT_EQ(tiles[1], (Tile{1, 0, 2, 3, 2}));
    expectTiling(sizes, 6, 4, tiles);
}

TEST(Treemap, EqualSizesKeepInputOrder) {
    const auto tiles = Treemap::layout({2, 5, 2, 2}, 10, 3);
    ASSERT_EQ(tiles.size(), 4U);
    EXPECT_EQ(tiles[0].index, 1);
    EXPECT_EQ(tiles[1].index, 0);
    EXPECT_EQ(tiles[2].index, 2);
    EXPECT_EQ(tiles[3].index, 3);
}

TEST(Treemap, ManySizesTileTheArea) {
    // A fixed pseudo-random spread over six orders of magnitude, with zeros among them.
    std::vector<double> sizes;
    std::uint64_t state = 42;
    for (int i = 0; i < 300; ++i) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        sizes.push_back(i % 37 == 0 ? 0 : std::pow(10.0, unit * 6));
    }
    const auto tiles = Treemap::layout(sizes, 1184, 584);
    // The nine zeros are at 0, 37, 74 and so on up to 296.
    EXPECT_EQ(tiles.size(), 300U - 9U);
    expectTiling(sizes, 1184, 584, tiles);
}

} // namespace
} // namespace sorvane
