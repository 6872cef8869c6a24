/*
 * Pins the palette to exact values in the light and dark schemes. Expected colours are built from
 * a hex value and an opacity, then compared with what the token and ramp lookups return; a changed
 * shade therefore needs its row here changed too.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/kit/ColorToken.hpp"

namespace sorvane {
namespace {

struct Expected {
    ColorToken token;
    std::uint32_t light;
    double lightOpacity;
    std::uint32_t dark;
    double darkOpacity;
};

// The QRgb constructor ignores the alpha byte and gives an opaque colour, so six-digit values work
// and the opacity is set separately.
QColor rgb(std::uint32_t value, double opacity) {
    QColor color(static_cast<QRgb>(value));
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

TEST(ColorTokens, ResolveToTheirSchemeValue) {
    const Expected cases[] = {
        {ColorToken::cardEdge, 0xFFFFFF, 0.95, 0xFFFFFF, 0.07},
        {ColorToken::cardShadow, 0x1E3C0C, 0.09, 0x000000, 0.45},
        {ColorToken::cardFill, 0xFFFFFF, 0.66, 0x22261E, 0.72},
        {ColorToken::hairline, 0x0F1A0A, 0.08, 0xFFFFFF, 0.075},
        {ColorToken::canvas, 0xF6F8F3, 1, 0x121410, 1},
        {ColorToken::ink, 0x0E0F0C, 1, 0xF2F4EF, 1},
        {ColorToken::lime, 0x9FE870, 1, 0x9FE870, 1},
        {ColorToken::onLime, 0x0E0F0C, 1, 0x0E0F0C, 1},
        {ColorToken::checkboxBorder, 0x767E72, 1, 0x8A8F85, 1},
    };
    for (const Expected& e : cases) {
        const std::string name(colorTokenSpec(e.token).name);
        EXPECT_EQ(resolveColor(e.token, ColorScheme::light), rgb(e.light, e.lightOpacity)) << name;
        EXPECT_EQ(resolveColor(e.token, ColorScheme::dark), rgb(e.dark, e.darkOpacity)) << name;
    }
}

TEST(ColorTokens, CautionIsExactlyAmber) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        EXPECT_EQ(resolveColor(ColorToken::caution, scheme), resolveColor(ColorToken::amber, scheme));
    }
    // Comparing the two tokens alone would still pass if both moved together, so one value is
    // fixed as well.
    EXPECT_EQ(resolveColor(ColorToken::caution, ColorScheme::dark), rgb(0xE8A317, 1));
}

TEST(ColorTokens, EveryTokenHasItsOwnName) {
    // The set holds views, not copies, so the names' characters must outlive each colorTokenSpec
    // call.
    std::set<std::string_view> names;
    // Casting every number below colorTokenCount requires the tokens to be numbered from 0 without
    // gaps. A repeated name would leave the set smaller than the count.
    for (std::size_t i = 0; i < colorTokenCount; ++i)
        names.insert(colorTokenSpec(static_cast<ColorToken>(i)).name);
    EXPECT_EQ(names.size(), colorTokenCount);
    EXPECT_FALSE(names.contains(""));
}

TEST(ColorTokens, RampClampsItsIndex) {
    // Indexes 7 and 100 expect the shade of 6, and -1 expects that of 0, so a caller may pass an
    // index beyond either end.
    const struct {
        int index;
        std::uint32_t light;
        std::uint32_t dark;
    } cases[] = {
        {0, 0x7FCB4F, 0x4A8530}, {3, 0xD6F2C2, 0x2E541D},   {6, 0xF2FBEA, 0x1E3713},
        {7, 0xF2FBEA, 0x1E3713}, {100, 0xF2FBEA, 0x1E3713}, {-1, 0x7FCB4F, 0x4A8530},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rampShade(c.index, ColorScheme::light), rgb(c.light, 1)) << c.index;
        EXPECT_EQ(rampShade(c.index, ColorScheme::dark), rgb(c.dark, 1)) << c.index;
    }
}

} // namespace
} // namespace sorvane
