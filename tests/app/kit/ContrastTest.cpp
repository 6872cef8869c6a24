#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/kit/ColorToken.hpp"
#include "tests/app/kit/ContrastRatio.hpp"

namespace sorvane {
namespace {

using enum ColorToken;

// What lies under a text, bottom first; each layer is a colour with its opacity, blended in sRGB as the
// scene graph blends.
using Stack = std::vector<QColor>;

QColor flatten(const Stack& layers) {
    double r = 0, g = 0, b = 0;
    for (const QColor& layer : layers) {
        const double a = layer.alphaF();
        r = layer.redF() * a + r * (1 - a);
        g = layer.greenF() * a + g * (1 - a);
        b = layer.blueF() * a + b * (1 - a);
    }
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

double contrast(const QColor& text, Stack under) {
    const QColor back = flatten(under);
    under.push_back(text);
    return testing::contrastRatio(flatten(under), back);
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

TEST(Contrast, TheFormulaMatchesKnownPairs) {
    EXPECT_NEAR(contrast(Qt::black, {Qt::white}), 21.0, 1e-9);
    EXPECT_NEAR(contrast(Qt::white, {Qt::white}), 1.0, 1e-9);
    EXPECT_NEAR(contrast(colorFromHex(0x767676), {Qt::white}), 4.54, 0.01);
}

// Every text colour on every surface the screens put it on, in both appearances: 4.5:1 for text, 3:1 for
// large figures and for marks that carry meaning beside their text.
TEST(Contrast, TextMeetsItsMinimumOnItsSurfaces) {
    struct Pair {
        std::string where;
        ColorToken text;
        std::vector<ColorToken> under; // bottom first
        double minimum = 4.5;
    };
    std::vector<Pair> pairs;
    for (const ColorToken text : {ink, inkSecondary, inkTertiary}) {
        const std::string name(colorTokenSpec(text).name);
        pairs.push_back({name + " on the page", text, {canvas}});
        pairs.push_back({name + " on a card", text, {canvas, cardFill}});
        pairs.push_back({name + " on a panel", text, {panelFill}});
        // The window's glow lies behind the tabs and the home's last-checked line.
        pairs.push_back({name + " on the glow", text, {canvas, limeGlow}});
    }
    const std::vector<Pair> fixed = {
        {"secondary button", accentStrong, {track}},
        {"secondary button pressed", accentStrong, {pressedFill}},
        {"selected chip", accentStrong, {canvas}},
        {"destructive button", critical, {criticalFill}},
        {"strong destructive button", onCritical, {critical}},
        {"critical text on a card", critical, {canvas, cardFill}},
        {"critical verdict", critical, {canvas}, 3.0},
        {"positive pill", positive, {track}},
        {"warning pill", warning, {warningFill}},
        {"neutral pill", inkSecondary, {canvas}},
        {"link on a card", accentText, {canvas, cardFill}},
        {"strong accent on a card", accentInk, {canvas, cardFill}},
        {"secondary button on dark surfaces", inkStrong, {hoverFill}},
        {"primary button", onLime, {lime}},
        {"cached memory's outline on the bar", good, {panelFill}, 3.0},
        {"cached memory's outline on the page", good, {canvas}, 3.0},
    };
    pairs.insert(pairs.end(), fixed.begin(), fixed.end());

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const char* appearance = scheme == ColorScheme::light ? "light" : "dark";
        for (const Pair& pair : pairs) {
            Stack under;
            for (const ColorToken token : pair.under) under.push_back(resolveColor(token, scheme));
            EXPECT_GE(contrast(resolveColor(pair.text, scheme), under), pair.minimum) << pair.where << ", " << appearance;
        }
        // The junk page's item well: a translucent fill on a card.
        const Stack well{resolveColor(canvas, scheme), resolveColor(cardFill, scheme),
                         withOpacity(resolveColor(wellFill, scheme), 0.6)};
        EXPECT_GE(contrast(resolveColor(inkTertiary, scheme), well), 4.5) << "item path, " << appearance;
        // A space map tile's labels sit on a plate of the page colour over the tile's shade.
        for (int step = 0; step < rampSteps; ++step) {
            const Stack tile{rampShade(step, scheme), withOpacity(resolveColor(canvas, scheme), 0.6)};
            EXPECT_GE(contrast(resolveColor(ink, scheme), tile), 4.5) << "tile name " << step << ", " << appearance;
            EXPECT_GE(contrast(resolveColor(inkSecondary, scheme), tile), 4.5)
                << "tile size " << step << ", " << appearance;
        }
    }
}

// Marks that are not text but must be seen: 3:1 against what they sit on, in both appearances.
TEST(Contrast, ControlsAndTheFocusRingStandOutFromTheirSurfaces) {
    struct Pair {
        std::string where;
        ColorToken mark;
        std::vector<ColorToken> under; // bottom first
    };
    const std::vector<Pair> pairs = {
        {"a switched-off toggle's track on a card", toggleOff, {canvas, cardFill}},
        {"a switched-off toggle's track on a panel", toggleOff, {panelFill}},
        {"an empty check box on a card", checkboxBorder, {canvas, cardFill}},
        {"an enabled check box beside a disabled one", checkboxBorder, {canvas, cardFill, checkboxDisabled}},
        {"a destructive button on a card", critical, {canvas, cardFill}},
    };
    // Every surface a focused control can stand on; the ring is drawn clear of the control, on the surface.
    const std::vector<std::pair<std::string, std::vector<ColorToken>>> surfaces = {
        {"the page", {canvas}},
        {"the glow", {canvas, limeGlow}},
        {"a card", {canvas, cardFill}},
        {"a hovered row on a card", {canvas, cardFill, hoverFill}},
        {"a pressed row on a card", {canvas, cardFill, pressedFill}},
        {"an item well", {canvas, cardFill, wellFill}},
        {"a panel", {panelFill}},
        {"the top of glass", {canvas, glassTop}},
        {"the middle of glass", {canvas, glassMiddle}},
        {"the bottom of glass", {canvas, glassBottom}},
        {"a selected chip", {canvas, cardFill, canvas}},
        {"a track", {canvas, track}},
        {"a warning band", {canvas, warningFill}},
        {"a destructive band", {canvas, criticalFill}},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const char* appearance = scheme == ColorScheme::light ? "light" : "dark";
        const auto resolved = [scheme](const std::vector<ColorToken>& tokens) {
            Stack stack;
            for (const ColorToken token : tokens) stack.push_back(resolveColor(token, scheme));
            return stack;
        };
        for (const Pair& pair : pairs)
            EXPECT_GE(contrast(resolveColor(pair.mark, scheme), resolved(pair.under)), 3.0) << pair.where << ", " << appearance;
        for (const auto& [where, under] : surfaces) {
            EXPECT_GE(contrast(resolveColor(focusRing, scheme), resolved(under)), 3.0)
                << "focus ring on " << where << ", " << appearance;
        }
    }
    // The action dock is lime in both appearances and its controls always take the light scheme.
    EXPECT_GE(contrast(resolveColor(focusRing, ColorScheme::light), {resolveColor(lime, ColorScheme::light)}), 3.0)
        << "focus ring on the action dock";
    EXPECT_GE(contrast(resolveColor(critical, ColorScheme::light), {resolveColor(lime, ColorScheme::light)}), 3.0)
        << "a destructive button on the action dock";
}

// What shows a state: a switched-on switch against its card and its knob against the lime, the selected
// segment's check mark (its pill is the page colour, hardly apart from the glass around it), and the
// action dock's second line, whose controls always take the light values.
TEST(Contrast, StatesAndTheDockStandOut) {
    const auto light = ColorScheme::light;
    struct Pair {
        std::string where;
        std::function<QColor(ColorScheme)> mark;
        std::function<Stack(ColorScheme)> under;
        double minimum;
    };
    const auto token = [](ColorToken name) { return [name](ColorScheme scheme) { return resolveColor(name, scheme); }; };
    const auto on = [](std::vector<ColorToken> tokens) {
        return [tokens](ColorScheme scheme) {
            Stack stack;
            for (const ColorToken name : tokens) stack.push_back(resolveColor(name, scheme));
            return stack;
        };
    };
    const auto onDock = [](ColorScheme) { return Stack{resolveColor(lime, ColorScheme::light)}; };
    const std::vector<Pair> pairs = {
        // The track has an edge on a light card; on a dark one the lime stands out by itself.
        {"a switched-on track on a card",
         [](ColorScheme scheme) { return resolveColor(scheme == ColorScheme::light ? limeEdge : lime, scheme); },
         on({canvas, cardFill}), 3.0},
        {"a switched-on knob's edge on the lime", token(limeEdge), on({lime}), 3.0},
        {"a switched-on knob's edge on the knob", token(limeEdge), [](ColorScheme) { return Stack{Qt::white}; }, 3.0},
        {"the selected segment's check mark on its pill", token(accentStrong), on({canvas, cardFill, canvas}), 3.0},
        {"the selected segment's label on its pill", token(accentStrong), on({canvas, cardFill, canvas}), 4.5},
        {"the dock's second line", [light](ColorScheme) { return resolveColor(inkSecondary, light); }, onDock, 4.5},
        {"the dock's selected total", [light](ColorScheme) { return resolveColor(ink, light); }, onDock, 4.5},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        for (const Pair& pair : pairs) {
            EXPECT_GE(contrast(pair.mark(scheme), pair.under(scheme)), pair.minimum)
                << pair.where << ", " << (scheme == ColorScheme::light ? "light" : "dark");
        }
    }
}

} // namespace
} // namespace sorvane
