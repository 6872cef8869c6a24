/*
 * Checks how an application's icon is found from its identifier. The first test feeds desktop
 * entry text straight to the parser; the second writes entries and an icon into a temporary folder
 * and looks them up through a list of folders, where failure shows as a null icon.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "app/kit/AppIconImage.hpp"
#include "tests/app/kit/GuiApplication.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

TEST(AppIcon, ReadsTheIconOfTheMainGroup) {
    EXPECT_EQ(desktopEntryIcon("[Desktop Entry]\nName=Files\nIcon=org.example.Files\n"), "org.example.Files");
    // A localised key does not stand in for the plain one, and blanks around the key and value are
    // dropped.
    EXPECT_EQ(desktopEntryIcon("[Desktop Entry]\nIcon[de]=localised\nIcon = plain \n"), "plain");
    EXPECT_EQ(desktopEntryIcon("[Desktop Action New]\nIcon=action\n[Desktop Entry]\nName=x\n"), std::nullopt);
    EXPECT_EQ(desktopEntryIcon("Icon=outside any group\n"), std::nullopt);
}

TEST(AppIcon, FindsTheApplicationByItsIdentifier) {
    testing::guiApplication();
    testing::TempDir dir;
    const QString iconPath = QString::fromStdString(dir / "icon.png");
    QImage(16, 16, QImage::Format_ARGB32).save(iconPath);
    dir.write("applications/org.example.Files.desktop",
              "[Desktop Entry]\nIcon=" + iconPath.toStdString() + "\n");
    dir.write("applications/org.example.Gone.desktop", "[Desktop Entry]\nIcon=/no/such/icon.png\n");
    // The first folder is never created, so the search has to pass over it and go on to the
    // second.
    const QStringList folders{QString::fromStdString(dir / "empty"),
                              QString::fromStdString(dir / "applications")};

    EXPECT_FALSE(applicationIcon(QStringLiteral("org.example.Files"), folders).isNull());
    EXPECT_TRUE(applicationIcon(QStringLiteral("org.example.Gone"), folders).isNull());
    EXPECT_TRUE(applicationIcon(QStringLiteral("org.example.Unknown"), folders).isNull());
    // Joined to the applications folder, this would lead back to an entry that exists, so a null
    // icon shows that the identifier is not followed as a path.
    EXPECT_TRUE(applicationIcon(QStringLiteral("../applications/org.example.Files"), folders).isNull());
    EXPECT_TRUE(applicationIcon(QString(), folders).isNull());
}

} // namespace
} // namespace sorvane
