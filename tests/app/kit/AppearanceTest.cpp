/*
 * Checks how desktop settings become an appearance. The static readers turn raw setting values
 * into an optional answer, empty when the value says nothing usable, and Appearance combines the
 * desktop's darkness with the user's theme, signalling only when the effective result changes.
 */
#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QSignalSpy>

#include "app/kit/Appearance.hpp"
#include "app/kit/DesktopAppearance.hpp"

namespace sorvane {
namespace {

TEST(DesktopAppearance, ReadsThePortalsColourScheme) {
    EXPECT_EQ(DesktopAppearance::darkFromColorScheme(1U), true);
    EXPECT_EQ(DesktopAppearance::darkFromColorScheme(2U), false);
    // 0 means no preference, which is kept apart from a preference for light.
    EXPECT_EQ(DesktopAppearance::darkFromColorScheme(0U), std::nullopt);
    EXPECT_EQ(DesktopAppearance::darkFromColorScheme(QStringLiteral("dark")), std::nullopt);
    // Older portals wrap the value twice.
    const QVariant wrapped = QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1U))));
    EXPECT_EQ(DesktopAppearance::darkFromColorScheme(wrapped), true);
}

TEST(DesktopAppearance, ReadsReducedMotion) {
    const QString gnome = QStringLiteral("org.gnome.desktop.interface");
    const QString kde = QStringLiteral("org.kde.kdeglobals.KDE");
    // The setting says whether animations run, so the answer is its inverse.
    EXPECT_EQ(DesktopAppearance::reduceMotionFromSetting(gnome, "enable-animations", false), true);
    EXPECT_EQ(DesktopAppearance::reduceMotionFromSetting(gnome, "enable-animations", true), false);
    // QVariant would convert the string "no" to true, so the reader has to check the type instead
    // of converting.
    EXPECT_EQ(DesktopAppearance::reduceMotionFromSetting(gnome, "enable-animations", QStringLiteral("no")),
              std::nullopt);
    EXPECT_EQ(DesktopAppearance::reduceMotionFromSetting(kde, "AnimationDurationFactor", 0.0), true);
    // A factor of 0.5 only shortens animations; just zero counts as reduced motion here.
    EXPECT_EQ(DesktopAppearance::reduceMotionFromSetting(kde, "AnimationDurationFactor", 0.5), false);
    EXPECT_EQ(DesktopAppearance::reduceMotionFromSetting(gnome, "gtk-theme", false), std::nullopt);
}

TEST(Appearance, ThemeOverridesTheDesktop) {
    Appearance* appearance = Appearance::standalone(nullptr);
    QSignalSpy darkChanges(appearance, &Appearance::darkChanged);
    EXPECT_EQ(appearance->theme(), "system");
    EXPECT_FALSE(appearance->dark());

    appearance->setSystemDark(true);
    EXPECT_TRUE(appearance->dark());
    appearance->setTheme(QStringLiteral("light"));
    EXPECT_FALSE(appearance->dark());
    appearance->setSystemDark(false); // the theme holds: no change to report
    appearance->setTheme(QStringLiteral("dark"));
    EXPECT_TRUE(appearance->dark());
    appearance->setTheme(QStringLiteral("sepia")); // unknown: follows the desktop again
    EXPECT_EQ(appearance->theme(), "system");
    EXPECT_FALSE(appearance->dark());
    // The four changes are desktop dark, theme light, theme dark, and the fall back to a desktop
    // that has meanwhile turned light.
    EXPECT_EQ(darkChanges.count(), 4);
    delete appearance;
}

} // namespace
} // namespace sorvane
