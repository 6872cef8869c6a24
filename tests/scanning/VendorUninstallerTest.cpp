/*
 * Checks the search for an application's own uninstaller. It looks inside the bundle first, then
 * beside it in the applications folder, then in support folders that match a key taken from the
 * application's name. Each test builds its folders step by step in a fresh temporary root and asks
 * again after each change, so a new answer is due to the folder just added.
 */
#include "scanning/VendorUninstaller.hpp"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

TEST(VendorUninstallerTest, NameKeyIsALongEnoughFirstWord) {
    // Leading punctuation is skipped and the word ends at the next space or sign. Three letters
    // are too few and four are enough. Lower case applies beyond ASCII, and text without spaces is
    // one word.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Acme Studio", "acme"},    {"Foo Bar", std::nullopt},  {"3Dbuilder Pro", "3dbuilder"},
        {"X-Ray", std::nullopt},    {"  --Zeta!Tools", "zeta"}, {"", std::nullopt},
        {"Ünïcode Fun", "ünïcode"}, {"Café", "café"},           {"日本語ソフト", "日本語ソフト"},
    };
    for (const auto& [name, key] : cases) EXPECT_EQ(VendorUninstaller::nameKey(name), key) << name;
}

class VendorUninstallerFixture : public ::testing::Test {
protected:
    // Declared first because members are initialised in order and the ones below build their paths
    // from it.
    TempDir root;
    VendorUninstaller finder{std::make_shared<RealFileSystem>(), root / "Applications", root / "Support"};
    InstalledApp acme{root / "Applications/Acme Studio.app", "Acme Studio", "com.acme.studio", {}, {}};

    void SetUp() override { root.dir("Applications/Acme Studio.app/Contents/MacOS"); }
};

TEST_F(VendorUninstallerFixture, SearchesEachPlaceToItsDepth) {
    root.dir("Applications/Tools/Acme Uninstaller.app"); // two levels down: not searched
    root.dir("Support/Other/Acme Uninstaller.app");      // folder without the key
    root.dir("Support/Acme/a/b/c/d/Uninstall Deep.app"); // five levels below Acme: too deep
    // Each of the three folders has a fitting name and fails only by where it is.
    EXPECT_EQ(finder.find(acme), std::nullopt);

    root.dir("Support/Acme/a/b/Uninstall Acme.app");
    // Three levels below Acme is within reach.
    EXPECT_EQ(finder.find(acme), root / "Support/Acme/a/b/Uninstall Acme.app");

    root.dir("Applications/Acme Uninstaller.app");
    // The applications folder wins over the support folder, whose uninstaller is still there.
    EXPECT_EQ(finder.find(acme), root / "Applications/Acme Uninstaller.app");

    root.dir("Applications/Acme Studio.app/Contents/A/B/C/Uninstall.app"); // four levels below Contents
    EXPECT_EQ(finder.find(acme), root / "Applications/Acme Uninstaller.app");
    root.dir("Applications/Acme Studio.app/Contents/Resources/Uninstall.app");
    // Two levels below Contents is near enough, and the bundle wins over both other places.
    EXPECT_EQ(finder.find(acme), root / "Applications/Acme Studio.app/Contents/Resources/Uninstall.app");
}

TEST_F(VendorUninstallerFixture, EntersOtherBundlesSkipsLinksAndIgnoresCase) {
    const std::string contents = root / "Applications/Acme Studio.app/Contents";
    root.dir("Applications/Acme Studio.app/Contents/Library/Agent.app/UNINSTALLER.APP");
    root.dir("elsewhere/Uninstall.app");
    // The target is a real folder with a fitting name, so only being a link keeps it out.
    std::filesystem::create_directory_symlink(root / "elsewhere/Uninstall.app", contents + "/Uninstall.app");
    root.file("Applications/Acme Studio.app/Contents/Uninstall-file.app");
    // Library, Agent.app and the uninstaller are three levels, just within the limit.
    EXPECT_EQ(finder.search(contents, 3),
              (std::vector<std::string>{contents + "/Library/Agent.app/UNINSTALLER.APP"}));
    EXPECT_EQ(finder.find(acme), contents + "/Library/Agent.app/UNINSTALLER.APP");

    // A hit is not entered, so an uninstaller inside it is not listed as well.
    root.dir("Applications/Acme Studio.app/Contents/Library/Agent.app/UNINSTALLER.APP/Uninstall.app");
    // A depth of 4 would reach the inner one, so the single result comes from not entering the
    // hit.
    EXPECT_EQ(finder.search(contents, 4).size(), 1u);
}

TEST_F(VendorUninstallerFixture, ShortNamesSearchOnlyTheBundleAndProtectedAppsNothing) {
    root.dir("Applications/Foo Uninstaller.app");
    const InstalledApp foo{root / "Applications/Foo Bar.app", "Foo Bar", "com.foo.bar", {}, {}};
    // Foo is too short for a key, so the uninstaller beside the bundle is not matched. The bundle
    // itself does not exist yet, which also gives no answer.
    EXPECT_EQ(finder.find(foo), std::nullopt);
    root.dir("Applications/Foo Bar.app/Contents/Uninstall.app");
    EXPECT_EQ(finder.find(foo), root / "Applications/Foo Bar.app/Contents/Uninstall.app");

    root.dir("Applications/Mail.app/Contents/Uninstall.app");
    // The uninstaller is where a search of the bundle would find it, so the empty answer comes
    // from the application being protected.
    EXPECT_EQ(finder.find({root / "Applications/Mail.app", "Mail", "com.apple.mail", {}, {}}), std::nullopt);
}

} // namespace
} // namespace sorvane
