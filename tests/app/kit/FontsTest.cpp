/*
 * Checks that registering a folder of fonts counts just the files that load, using temporary
 * folders that hold broken files, real fonts or nothing at all.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>

#include "app/kit/Fonts.hpp"
#include "app/kit/KitAssets.hpp"
#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

TEST(Fonts, ABrokenFileIsSkippedAndTheRestRegistered) {
    testing::guiApplication();
    testing::TempDir dir;
    // The leading digit sorts before letters, so in a listing by name a loader that stopped at the
    // first failure would miss the fonts after it.
    dir.write("0-broken.ttf", "not a font");
    dir.write("notes.txt", "not a font either");
    // Stays 0 in a build without the kit's assets, where only the two unusable files are there.
    int expected = 0;
#ifdef SORVANE_HAVE_KIT_ASSETS
    const QDir bundled(kitAssetFolder(QStringLiteral("fonts")));
    for (const QString& name : bundled.entryList({QStringLiteral("*.ttf")})) {
        ASSERT_TRUE(QFile::copy(bundled.filePath(name), QString::fromStdString(dir / name.toStdString())));
        ++expected;
    }
    ASSERT_GE(expected, 6); // light to extra-bold at least
#endif
    EXPECT_EQ(registerBundledFonts(QString::fromStdString(dir.str())), expected);
#ifdef SORVANE_HAVE_KIT_ASSETS
    EXPECT_TRUE(QFontDatabase::families().contains(Fonts::familyName.toString()));
#endif
}

TEST(Fonts, NoFolderRegistersNothing) {
    testing::guiApplication();
    testing::TempDir dir;
    EXPECT_EQ(registerBundledFonts(QString::fromStdString(dir / "missing")), 0);
}

} // namespace
} // namespace sorvane
