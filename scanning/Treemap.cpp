#include "scanning/Treemap.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <span>

namespace sorvane {

namespace {

struct Item {
    int index = 0;
    double area = 0;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

double sumOf(std::span<const Item> row) {
    double sum = 0;
    for (const Item& item : row) sum += item.area;
    return sum;
}

// The worst aspect ratio of a row laid along a side; infinite when the row or side is empty.
double worstRatio(std::span<const Item> row, double side) {
    const double sum = sumOf(row);
    if (!(sum > 0) || !(side > 0)) return std::numeric_limits<double>::infinity();
    double worst = 0;
    for (const Item& item : row) {
        const double ratio = item.area * side * side / (sum * sum);
        worst = std::max(worst, std::max(ratio, 1 / ratio));
    }
    return worst;
}

// A row becomes a column along the left edge of a wide (or square) free rectangle and a strip along the
// top edge of a tall one; the free rectangle shrinks by its thickness.
void layRow(std::span<const Item> row, Rect& free, std::vector<Treemap::Tile>& tiles) {
    const double sum = sumOf(row);
    if (!(sum > 0)) return;
    if (free.width >= free.height) {
        const double thickness = sum / free.height;
        double y = free.y;
        for (const Item& item : row) {
            const double height = item.area / thickness;
            tiles.push_back({item.index, free.x, y, thickness, height});
            y += height;
        }
        free.x += thickness;
        free.width -= thickness;
    } else {
        const double thickness = sum / free.width;
        double x = free.x;
        for (const Item& item : row) {
            const double width = item.area / thickness;
            tiles.push_back({item.index, x, free.y, width, thickness});
            x += width;
        }
        free.y += thickness;
        free.height -= thickness;
    }
}

} // namespace

std::vector<Treemap::Tile> Treemap::layout(const std::vector<double>& sizes, double width, double height) {
    std::vector<Item> items;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i] > 0) items.push_back({static_cast<int>(i), sizes[i]});
    }
    std::ranges::stable_sort(items, [](const Item& a, const Item& b) { return a.area > b.area; });
    if (items.empty() || !(width > 0) || !(height > 0)) return {};

    double total = 0;
    for (const Item& item : items) total += item.area;
    const double scale = width * height / total;
    for (Item& item : items) item.area *= scale;

    std::vector<Tile> tiles;
    tiles.reserve(items.size());
    Rect free{0, 0, width, height};
    std::size_t rowStart = 0;
    std::size_t next = 0;
    while (next < items.size()) {
        const std::span<const Item> row(items.data() + rowStart, next - rowStart);
        if (row.empty()) {
            ++next;
            continue;
        }
        const double side = std::min(free.width, free.height);
        const std::span<const Item> grown(items.data() + rowStart, row.size() + 1);
        // A comparison with NaN is false, so such a row is laid out rather than grown.
        if (worstRatio(grown, side) <= worstRatio(row, side)) {
            ++next;
        } else {
            layRow(row, free, tiles);
            rowStart = next;
        }
    }
    layRow(std::span<const Item>(items.data() + rowStart, next - rowStart), free, tiles);
    return tiles;
}

} // namespace sorvane
