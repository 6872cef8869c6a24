/*
 * Exercises the kit's layout arithmetic as plain functions, with no window or application. The
 * tables and single checks cover ordinary values along with the edges: empty text, content that
 * fits, values out of range, NaN and infinity.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/kit/KitGeometry.hpp"

namespace sorvane {
namespace {

// The parts are the number, the unit after it and any words before it. Only one space is taken as
// the separator, so "12  GB" keeps a space in its unit. Without a digit the first word stands in
// as the number, as in "no data yet", and text of spaces alone comes back unchanged.
TEST(BigFigure, TheNumberIsTheFirstWordWithADigitWhateverTheWordOrder) {
    const struct {
        const char* text;
        FigureParts parts;
    } cases[] = {
        {"12.3 GB", {"12.3", "GB"}}, {"  5 items", {"5", "items"}},  {"1 2 3", {"1", "2 3"}},
        {"12  GB", {"12", " GB"}},   {"512", {"512", std::nullopt}}, {"512 ", {"512", std::nullopt}},
        {"", {"", std::nullopt}},    {"   ", {"   ", std::nullopt}}, {"1,2 Go libres", {"1,2", "Go libres"}},
        {"已用 78%", {"78%", std::nullopt, "已用"}}, {" 剩余 可用 12.5 GB", {"12.5", "GB", "剩余 可用"}},
        {"Idle", {"Idle", std::nullopt}},            {"no data yet", {"no", "data yet"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitFigure(QString::fromUtf8(c.text)), c.parts) << c.text;
}

// Half of 360 is 180, and 1.5 is clamped to the full 360. Zero, negative and NaN shares fall back
// to the bar's height of 8.
TEST(ProgressBar, FillIsTheClampedShareButNeverNarrowerThanTheBarIsHigh) {
    EXPECT_DOUBLE_EQ(progressFillWidth(0, 360, 8), 8);
    EXPECT_DOUBLE_EQ(progressFillWidth(-3, 360, 8), 8);
    EXPECT_DOUBLE_EQ(progressFillWidth(0.5, 360, 8), 180);
    EXPECT_DOUBLE_EQ(progressFillWidth(1.5, 360, 8), 360);
    EXPECT_DOUBLE_EQ(progressFillWidth(std::nan(""), 360, 8), 8);
    EXPECT_DOUBLE_EQ(progressFillWidth(std::numeric_limits<double>::infinity(), 360, 8), 360);
}

TEST(ProgressBar, PercentTruncatesAndSurvivesValuesWithoutAWholeNumber) {
    EXPECT_EQ(progressPercent(0.999), 99);
    EXPECT_EQ(progressPercent(1), 100);
    EXPECT_EQ(progressPercent(0), 0);
    EXPECT_EQ(progressPercent(0.5), 50);
    EXPECT_EQ(progressPercent(1.5), 150);
    // -1.5 percent is cut toward zero to -1, where rounding down would give -2.
    EXPECT_EQ(progressPercent(-0.015), -1);
    EXPECT_EQ(progressPercent(std::nan("")), 0);
    EXPECT_EQ(progressPercent(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(progressPercent(-std::numeric_limits<double>::infinity()), 0);
    // Far beyond the range of int, where a plain conversion is undefined, only the sign of the
    // result is required.
    EXPECT_GT(progressPercent(1e300), 0);
    EXPECT_LT(progressPercent(-1e300), 0);
}

// Both fades grow in proportion over 24 units of scroll and then stay at full height. At offset 12
// the top is 18 * 12 / 24 = 9; with 1000 - 394 - 600 = 6 left below, the bottom is 28 * 6 / 24 =
// 7.
TEST(ScrollEdgeFade, HeightsFollowTheScrollAndTheRoomLeft) {
    const struct {
        double offset, content, viewport, top, bottom;
    } cases[] = {
        {0, 400, 600, 0, 0},                               // content that fits
        {0, 1000, 600, 0, 28},                             // at rest
        {12, 1000, 600, 9, 28},                            // 388 remain below
        {24, 1000, 600, 18, 28},                           //
        {100, 1000, 600, 18, 28}, {394, 1000, 600, 18, 7}, // 6 remain
        {400, 1000, 600, 18, 0},                           // the end
        {0, 0, 0, 0, 0},                                   // before any measurement
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(topFadeHeight(18, c.offset), c.top) << c.offset;
        EXPECT_DOUBLE_EQ(bottomFadeHeight(28, c.offset, c.content, c.viewport), c.bottom) << c.offset;
    }
    EXPECT_DOUBLE_EQ(bottomFadeHeight(28, 0, std::nan(""), 600), 0);
    EXPECT_DOUBLE_EQ(topFadeHeight(18, std::nan("")), 0);
}

// The arguments are the current position, the view's height, then the item's top and height. For
// the item below, 380 + 40 - 300 = 120 is the smallest scroll that shows its end.
TEST(KeyboardList, RevealMovesNoFurtherThanNeeded) {
    EXPECT_DOUBLE_EQ(revealPosition(100, 300, 150, 40), 100);  // already visible
    EXPECT_DOUBLE_EQ(revealPosition(100, 300, 60, 40), 60);    // above: its top at the top
    EXPECT_DOUBLE_EQ(revealPosition(100, 300, 380, 40), 120);  // below: its bottom at the bottom
    EXPECT_DOUBLE_EQ(revealPosition(100, 300, 150, 500), 150); // taller than the view: its top
}

// A character here is what a reader sees as one: the e keeps its combining accent and the emoji
// keeps both of its UTF-16 halves. The case is left alone.
TEST(AppIcon, FallbackTakesTheFirstCharacterAsItIs) {
    EXPECT_EQ(firstCharacter(QStringLiteral("safari")), QStringLiteral("s"));
    EXPECT_EQ(firstCharacter(QString()), QString());
    EXPECT_EQ(firstCharacter(QString::fromUtf8("e\u0301clair")), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(firstCharacter(QString::fromUtf8("\U0001F600 app")), QString::fromUtf8("\U0001F600"));
}

} // namespace
} // namespace sorvane
