/*
 * Holds the colour table and turns a token and a scheme into a QColor. A token's numeric value is
 * its index in the table, so the enum and the table must keep the same order. Lookups follow an
 * alias to its target, pick the light or dark value, and build the colour from its hex number and
 * opacity. The green ramp is a separate table, reached by position instead of by token.
 */
#include "app/kit/ColorToken.hpp"

#include <algorithm>
#include <utility>

namespace sorvane {
namespace {

using Kind = ColorTokenSpec::Kind;
using T = ColorToken;

// The opacities default to opaque. The last field only counts for an alias; canvas merely fills it
// here.
constexpr ColorTokenSpec adaptive(std::string_view name, std::uint32_t light, std::uint32_t dark,
                                  double lightOpacity = 1.0, double darkOpacity = 1.0) {
    return {name, Kind::adaptive, light, dark, lightOpacity, darkOpacity, T::canvas};
}
// Stores the value for both schemes, so resolveColor needs no special case for a fixed token.
constexpr ColorTokenSpec fixed(std::string_view name, std::uint32_t value) {
    return {name, Kind::fixed, value, value, 1.0, 1.0, T::canvas};
}
// The zeros are never drawn, because resolveColor swaps in the target's entry before it reads any
// colour.
constexpr ColorTokenSpec alias(std::string_view name, ColorToken target) {
    return {name, Kind::alias, 0, 0, 1.0, 1.0, target};
}

// In the order of ColorToken.
constexpr std::array<ColorTokenSpec, colorTokenCount> specs{{
    adaptive("canvas", 0xF6F8F3, 0x121410),
    adaptive("cardFill", 0xFFFFFF, 0x22261E, 0.66, 0.72),
    adaptive("cardShadow", 0x1E3C0C, 0x000000, 0.09, 0.45),
    adaptive("hairline", 0x0F1A0A, 0xFFFFFF, 0.08, 0.075),
    adaptive("cardEdge", 0xFFFFFF, 0xFFFFFF, 0.95, 0.07),
    adaptive("limeGlow", 0xCDF2B0, 0x9FE870, 0.75, 0.13),
    adaptive("limeGlowSoft", 0x2E6A12, 0x9FE870, 0.10, 0.07),
    adaptive("accentMuted", 0x3F8F1E, 0x9FE870, 0.30, 0.28),
    adaptive("dotGrid", 0x163300, 0xFFFFFF, 0.07, 0.05),
    adaptive("glassTop", 0xFFFFFF, 0x3A4334, 0.95, 0.90),
    adaptive("glassMiddle", 0xF2FBEA, 0x2C3527, 0.75, 0.85),
    adaptive("glassBottom", 0xCFEDB6, 0x24301C, 0.75, 0.90),
    adaptive("glassRim", 0xFFFFFF, 0x9FE870, 1.0, 0.25),
    adaptive("accentGlyph", 0x4E9A2A, 0x9FE870),
    adaptive("glassSheen", 0xFFFFFF, 0xFFFFFF, 0.85, 0.12),
    fixed("heroLime", 0x9FE870),
    fixed("heroGreen", 0x6DBE40),
    fixed("heroSpark", 0xC9F5A8),
    fixed("heroShadow", 0x3F8F1E),
    adaptive("subtleFill", 0xEEF1EC, 0x2A2D27),
    adaptive("ink", 0x0E0F0C, 0xF2F4EF),
    adaptive("inkSecondary", 0x454745, 0xB9BCB4),
    adaptive("inkTertiary", 0x656762, 0x9A9D95),
    fixed("lime", 0x9FE870),
    fixed("onLime", 0x0E0F0C),
    adaptive("track", 0xECF0E8, 0x2A2F25),
    adaptive("mapShade4", 0xC5EDAB, 0x3B5A26),
    adaptive("accentStrong", 0x163300, 0xC5EDAB),
    adaptive("positive", 0x054D28, 0x9FE870),
    adaptive("warningFill", 0xFFF4C2, 0x3A3110),
    adaptive("warning", 0x4A3B1C, 0xFFE08A),
    fixed("amber", 0xE8A317),
    alias("caution", T::amber),
    adaptive("critical", 0xA72027, 0xFF8A8E),
    adaptive("criticalFill", 0xFBE3E4, 0x3B1517),
    adaptive("hoverFill", 0xE4E9DF, 0x2A2C27),
    adaptive("inkStrong", 0x0E0F0C, 0xFFFFFF),
    adaptive("inkOnTint", 0x2E4223, 0xE8EBE6),
    adaptive("accentText", 0x2F6B12, 0xC5EDAB),
    adaptive("accentInk", 0x163300, 0x9FE870),
    adaptive("accentBright", 0x3F8F1E, 0x9FE870),
    adaptive("panelFill", 0xFFFFFF, 0x2A2C27),
    adaptive("memoryCached", 0xE6F7D9, 0x2C4220),
    adaptive("memoryApps", 0x5FB536, 0x9FE870),
    adaptive("memoryWired", 0x9FE870, 0x6DBE40),
    adaptive("memoryCompressed", 0xC9F5A8, 0x3F6E28),
    adaptive("toggleOff", 0x7D8579, 0x73776E),
    adaptive("good", 0x3F8F1E, 0x7FCB4F),
    adaptive("pressedFill", 0xE4E9DF, 0x2C3227),
    adaptive("mutedFill", 0xD5DAD2, 0x3A3D36),
    adaptive("hoverTint", 0x163300, 0xFFFFFF, 0.05, 0.05),
    adaptive("wellFill", 0xF0F3ED, 0x262A22),
    adaptive("barTrack", 0xE7EEE2, 0x2A2D27),
    adaptive("negativeFill", 0x320707, 0x5A1418),
    adaptive("border", 0xBFC6BA, 0x4A4E45),
    adaptive("checkboxBorder", 0x767E72, 0x8A8F85),
    adaptive("checkboxDisabled", 0xDFE3DC, 0x3A3D36),
    adaptive("focusRing", 0x2F6B12, 0x9FE870),
    adaptive("scrim", 0x000000, 0x000000, 0.28, 0.6),
    adaptive("onCritical", 0xFFFFFF, 0x1A0607),
    // The edge of a lime mark that must stand out both from white and from the lime: the switched-on
    // switch's knob, and its track on a light card.
    fixed("limeEdge", 0x2F6B12),
}};

// A short initialiser would leave trailing tokens empty without a word from the compiler.
constexpr bool everyTokenHasAName() {
    // Too many entries already fail to compile, while missing ones are value-initialised and show
    // up as empty names. Two swapped entries pass this check, so a new token has to go to the same
    // position in the enum and in the table.
    return std::ranges::none_of(specs, [](const ColorTokenSpec& spec) { return spec.name.empty(); });
}
static_assert(everyTokenHasAName());

// Each pair is the light scheme's shade, then the dark scheme's. With a rising index the light
// shades grow paler and the dark ones darker, so in both schemes the colour fades from its
// strongest step.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, rampSteps> ramp{{
    {0x7FCB4F, 0x4A8530},
    {0xA9E37F, 0x3E7228},
    {0xC5EDAB, 0x356222},
    {0xD6F2C2, 0x2E541D},
    {0xE1F6D2, 0x284A19},
    {0xECF9E1, 0x234016},
    {0xF2FBEA, 0x1E3713},
}};

} // namespace

// A value outside the enum makes at() throw instead of reading past the table. The reference stays
// valid for the whole run, as the table is static.
const ColorTokenSpec& colorTokenSpec(ColorToken token) {
    return specs.at(static_cast<std::size_t>(token));
}

QColor colorFromHex(std::uint32_t rgb, double opacity) {
    // Takes one byte per channel from the top down: 0x9FE870 gives red 159, green 232 and blue
    // 112.
    QColor color = QColor::fromRgb(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                                   static_cast<int>(rgb & 0xFF));
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

QColor resolveColor(ColorToken token, ColorScheme scheme) {
    const ColorTokenSpec* spec = &colorTokenSpec(token);
    // Follows a single step, so an alias must name a token that is not an alias itself. The token
    // caution takes amber's entry and comes out as 0xE8A317 in both schemes.
    if (spec->kind == Kind::alias) spec = &colorTokenSpec(spec->aliasOf);
    // Colour and opacity switch together: cardFill is 0xFFFFFF at 0.66 in light and 0x22261E at
    // 0.72 in dark.
    return scheme == ColorScheme::dark ? colorFromHex(spec->dark, spec->darkOpacity)
                                       : colorFromHex(spec->light, spec->lightOpacity);
}

// The index is clamped while still signed: -1 becomes 0 and 9 becomes 6. Cast first, -1 would turn
// into a huge position and at() would throw.
QColor rampShade(int index, ColorScheme scheme) {
    // Callers pass list positions; a negative one is a caller's slip and takes the strongest step.
    const auto& [light, dark] = ramp.at(static_cast<std::size_t>(std::clamp(index, 0, rampSteps - 1)));
    // No opacity is passed, so ramp shades are opaque.
    return colorFromHex(scheme == ColorScheme::dark ? dark : light);
}

} // namespace sorvane
