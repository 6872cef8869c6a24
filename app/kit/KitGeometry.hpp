#pragma once

#include <optional>

#include <QString>

namespace sorvane {

// A big figure's text cut at its first blank after the number: "12.3 GB" is 12.3 and "GB". Leading blanks
// are skipped; the unit is everything after that blank, as it is, and absent when nothing follows. The
// number is the first word holding a digit, and the words before it are its lead ("已用 78%" is 78% led by
// 已用); without any digit the first word is the number. A text of blanks only (or empty) is all number.
struct FigureParts {
    QString number;
    std::optional<QString> unit;
    std::optional<QString> lead = std::nullopt;
    bool operator==(const FigureParts&) const = default;
};
[[nodiscard]] FigureParts splitFigure(const QString& text);

// The first user-perceived character (grapheme cluster) of a text, or an empty text.
[[nodiscard]] QString firstCharacter(const QString& text);

// A fraction clamped into 0…1; not a number counts as 0.
[[nodiscard]] double clampedFraction(double value);
// The progress bar's fill: the clamped fraction of the width, never narrower than the bar is high.
[[nodiscard]] double progressFillWidth(double value, double width, double height);
// A meter's fill: the clamped fraction of the width, never below a 5-pt stub nor beyond the track.
[[nodiscard]] double meterFillWidth(double value, double width);
// The whole percentage, truncated toward zero and not clamped (1.5 is 150); a value that is not a finite
// number shows 0, and values beyond the range of whole numbers stop at its ends.
[[nodiscard]] long long progressPercent(double value);

// The scroll-edge fade: the top fade grows with the first 24 pt of scrolling; the bottom fade shrinks as
// the last 24 pt of content come into view, and is absent for content that fits.
[[nodiscard]] double topFadeHeight(double top, double offset);
[[nodiscard]] double bottomFadeHeight(double bottom, double offset, double contentHeight,
                                      double viewportHeight);

// Where a scroll view's content must stand so that a row is fully visible, moving no further than needed:
// unchanged when it already is, the row's top at the top when it is above (or taller than the view), its
// bottom at the bottom when it is below.
[[nodiscard]] double revealPosition(double contentY, double viewportHeight, double rowTop, double rowHeight);

} // namespace sorvane
