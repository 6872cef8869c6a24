/*
 * Stateless helpers behind the kit's views: splitting text, and the arithmetic of bars, fades and
 * scrolling. Bar widths and fade heights pass their ratio through `clampedFraction`, so a ratio
 * out of range ends at 0 or 1 before it scales a length.
 */
#include "app/kit/KitGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QTextBoundaryFinder>

namespace sorvane {
namespace {
constexpr double fadeRamp = 24.0;
} // namespace

FigureParts splitFigure(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ') ++start;
    if (start == text.size()) return {text, std::nullopt, std::nullopt};
    // Translations put words before the figure too ("已用 78%"): the figure is the first word with a digit.
    std::optional<QString> lead;
    // `start` moves only when a word with a digit is found, so a text without digits keeps its
    // first word as the number.
    for (qsizetype word = start; word < text.size();) {
        qsizetype end = text.indexOf(u' ', word);
        if (end < 0) end = text.size();
        if (std::ranges::any_of(text.sliced(word, end - word), [](QChar c) { return c.isDigit(); })) {
            // In "已用 78%" the digit word begins at 3: the lead is the first three characters,
            // trimmed of the blank, and the split below starts from 3.
            if (word > start) {
                lead = text.sliced(start, word - start).trimmed();
                start = word;
            }
            break;
        }
        word = end + 1;
    }
    const qsizetype blank = text.indexOf(u' ', start);
    if (blank < 0) return {text.sliced(start), std::nullopt, lead};
    const QString rest = text.sliced(blank + 1);
    // A single trailing blank, as in "12 ", gives no unit rather than an empty one.
    if (rest.isEmpty()) return {text.sliced(start, blank - start), std::nullopt, lead};
    return {text.sliced(start, blank - start), rest, lead};
}

QString firstCharacter(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? text.first(end) : QString();
}

double clampedFraction(double value) {
    // NaN compares false with both bounds, so the clamp would not catch it.
    if (std::isnan(value)) return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

double progressFillWidth(double value, double width, double height) {
    // With width 200 and height 8, a value of 0.5 gives 100, and 0.01 gives 8 instead of 2.
    return std::max(height, std::max(width, 0.0) * clampedFraction(value));
}

long long progressPercent(double value) {
    if (!std::isfinite(value)) return 0;
    // Clamp before converting: a double beyond the integer range has no defined conversion.
    constexpr auto low = static_cast<double>(std::numeric_limits<long long>::min());
    constexpr auto high = 9.2e18; // below the largest long long, which has no exact double
    // Truncation keeps 0.999 at 99 instead of rounding it up to 100.
    return static_cast<long long>(std::clamp(std::trunc(value * 100.0), low, high));
}

double topFadeHeight(double top, double offset) {
    return top * clampedFraction(offset / fadeRamp);
}

double bottomFadeHeight(double bottom, double offset, double contentHeight, double viewportHeight) {
    double room = contentHeight - viewportHeight;
    if (std::isnan(room) || room < 0) room = 0;
    // Content of 500 in a view of 300 has 200 of room: at offset 188 the fade has half its height,
    // at 200 it is gone.
    return bottom * clampedFraction((room - offset) / fadeRamp);
}

double revealPosition(double contentY, double viewportHeight, double rowTop, double rowHeight) {
    const double rowBottom = rowTop + rowHeight;
    // Tested before the bottom edge, since a row taller than the view would otherwise be aligned
    // by its bottom with its top cut off.
    if (rowTop < contentY || rowHeight > viewportHeight) return rowTop;
    // A row from 380 to 420 in a view of 300 standing at 100 ends 20 too low, so the content moves
    // to 120.
    if (rowBottom > contentY + viewportHeight) return rowBottom - viewportHeight;
    return contentY;
}

double meterFillWidth(double value, double width) {
    // The cap comes last and wins over the stub: a track only 3 wide gives 3, not 5.
    return std::min(width, std::max(5.0, width * clampedFraction(value)));
}

} // namespace sorvane
