#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <QColor>

namespace sorvane {

enum class ColorScheme { light, dark };

// The named colours every screen draws with. `caution` is an alias of `amber`.
enum class ColorToken {
    canvas,
    cardFill,
    cardShadow,
    hairline,
    cardEdge,
    limeGlow,
    limeGlowSoft,
    accentMuted,
    dotGrid,
    glassTop,
    glassMiddle,
    glassBottom,
    glassRim,
    accentGlyph,
    glassSheen,
    heroLime,
    heroGreen,
    heroSpark,
    heroShadow,
    subtleFill,
    ink,
    inkSecondary,
    inkTertiary,
    lime,
    onLime,
    track,
    mapShade4,
    accentStrong,
    positive,
    warningFill,
    warning,
    amber,
    caution,
    critical,
    criticalFill,
    hoverFill,
    inkStrong,
    inkOnTint,
    accentText,
    accentInk,
    accentBright,
    panelFill,
    memoryCached,
    memoryApps,
    memoryWired,
    memoryCompressed,
    toggleOff,
    good,
    pressedFill,
    mutedFill,
    hoverTint,
    wellFill,
    barTrack,
    negativeFill,
    border,
    checkboxBorder,
    checkboxDisabled,
    focusRing,
    scrim,
    onCritical,
    limeEdge,
};
inline constexpr std::size_t colorTokenCount = static_cast<std::size_t>(ColorToken::limeEdge) + 1;

// One token's values: 24-bit sRGB per scheme with its opacity. A fixed token has the same value in both
// schemes; an alias takes another token's values.
struct ColorTokenSpec {
    enum class Kind { fixed, adaptive, alias };
    std::string_view name;
    Kind kind;
    std::uint32_t light;
    std::uint32_t dark;
    double lightOpacity;
    double darkOpacity;
    ColorToken aliasOf;
};

[[nodiscard]] const ColorTokenSpec& colorTokenSpec(ColorToken token);

// An opaque sRGB colour from 0xRRGGBB, then given its opacity.
[[nodiscard]] QColor colorFromHex(std::uint32_t rgb, double opacity = 1.0);

// The token's colour in the scheme; an alias resolves to exactly its target's colour.
[[nodiscard]] QColor resolveColor(ColorToken token, ColorScheme scheme);

// The green ramp of seven steps, palest at 6: indices above 6 share step 6 and negative ones step 0.
[[nodiscard]] QColor rampShade(int index, ColorScheme scheme);
inline constexpr int rampSteps = 7;

} // namespace sorvane
