/*
 * Checks how installed applications are found, named, ordered, measured and dated, and which of
 * them count as protected or unused. The scanning tests write bundles into a temporary folder,
 * hand its folders to AppInventory and compare the list that applications() returns. Its first
 * argument turns size measuring on, and an optional callback receives the progress. The last two
 * tests need no disk: they build InstalledApp values directly and give the rules a fixed present
 * time.
 */
#include "scanning/AppInventory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include "core/AppIdentity.hpp"
#include "scanning/AppInventoryRules.hpp"
#include "tests/scanning/AppFixtures.hpp"

namespace sorvane {
namespace {

using testing::infoPlist;
using testing::PlistFormat;
using testing::TempDir;
using testing::writeBundle;

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.name);
    return out;
}

// With only a home given, the folder list is derived from it. An explicitly empty list stays empty
// and does not bring the defaults back.
TEST(AppInventoryTest, DefaultFoldersAreTheSystemsThenTheHomes) {
    const AppInventory inventory("/home/u");
    EXPECT_EQ(inventory.applicationDirectories,
              (std::vector<std::string>{"/Applications", "/home/u/Applications"}));
    EXPECT_EQ(AppInventory("/home/u", std::vector<std::string>{}).applicationDirectories.size(), 0u);
}

TEST(AppInventoryTest, NamesFallBackFromDisplayNameToBundleNameToFileName) {
    TempDir home;
    // The bundle name is the integer 42, not text, so it is passed over and the file name without
    // its suffix is used: "Numbered".
    PropertyList numberName(
        PropertyList::Dictionary{{"CFBundleIdentifier", "org.x.number"}, {"CFBundleName", std::int64_t{42}}});
    writeBundle(home, "Applications/Display.app", infoPlist("org.x.display", "Shown Name", "Bundle Name"));
    writeBundle(home, "Applications/Bundle.app", infoPlist("org.x.bundle", "", "Bundle Name"),
                PlistFormat::binary);
    writeBundle(home, "Applications/Numbered.app", numberName);
    // The display name is present but empty, and it still wins: the expected name is "", not
    // "Empty". infoPlist would drop the key, hence the dictionary written out here.
    writeBundle(home, "Applications/Empty.app",
                PropertyList(PropertyList::Dictionary{{"CFBundleIdentifier", "org.x.empty"},
                                                      {"CFBundleDisplayName", ""}}));

    const auto apps = AppInventory(home.str(), std::vector{home / "Applications"}).applications(false);
    // Keyed by identifier, so the order of the list plays no part in this check.
    std::map<std::string, std::string> nameById;
    for (const auto& app : apps) nameById[app.bundleIdentifier] = app.name;
    EXPECT_EQ(nameById, (std::map<std::string, std::string>{{"org.x.display", "Shown Name"},
                                                            {"org.x.bundle", "Bundle Name"},
                                                            {"org.x.number", "Numbered"},
                                                            {"org.x.empty", ""}}));
}

// Five entries end in ".app" directly inside the folder: A, b, Broken, NoId and File. All five are
// reported as progress, but only A and b have both a readable Info.plist and an identifier, so
// only they are listed. Loud.APP, Notes.txt and the Utilities folder are not candidates, and
// Terminal.app lies one level too deep.
TEST(AppInventoryTest, ListsOneLevelOfBundlesAndReportsEveryCandidate) {
    TempDir home;
    const std::string folder = home.dir("Applications");
    writeBundle(home, "Applications/A.app", infoPlist("org.x.a", "A"));
    writeBundle(home, "Applications/b.app", infoPlist("org.x.b", "b"));
    writeBundle(home, "Applications/Loud.APP", infoPlist("org.x.loud")); // the suffix test keeps case
    writeBundle(home, "Applications/Utilities/Terminal.app", infoPlist("org.x.terminal"));
    home.file("Applications/Notes.txt");
    home.dir("Applications/Broken.app"); // no Info.plist
    writeBundle(home, "Applications/NoId.app",
                PropertyList(PropertyList::Dictionary{{"CFBundleName", "NoId"}}));
    home.file("Applications/File.app", 10); // not a folder

    std::vector<std::pair<std::int64_t, std::int64_t>> reports;
    // The second folder does not exist. It must neither fail the scan nor add to the total.
    const auto apps = AppInventory(home.str(), std::vector{folder, home / "missing"})
                          .applications(false, [&](std::int64_t done, std::int64_t total) {
                              reports.emplace_back(done, total);
                          });
    EXPECT_EQ(names(apps), (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(apps[0].path, folder + "/A.app");
    // The total is already 5 in the first report, so candidates are counted before they are read.
    // Rejected ones advance the count too, which lets the progress reach its end.
    EXPECT_EQ(reports,
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
}

TEST(AppInventoryTest, OrdersByNameIgnoringCaseAndKeepsTwinsFromBothFolders) {
    TempDir home;
    writeBundle(home, "system/gamma.app", infoPlist("org.x.gamma", "gamma"));
    writeBundle(home, "system/Twin.app", infoPlist("org.x.twin", "Twin"));
    writeBundle(home, "user/beta.app", infoPlist("org.x.beta", "beta"));
    writeBundle(home, "user/Alpha.app", infoPlist("org.x.alpha", "Alpha"));
    writeBundle(home, "user/Twin.app", infoPlist("org.x.twin", "Twin"));

    const auto apps =
        AppInventory(home.str(), std::vector{home / "system", home / "user"}).applications(false);
    // A comparison by plain character codes would put both Twins ahead of beta and gamma, since
    // capitals sort before small letters.
    EXPECT_EQ(names(apps), (std::vector<std::string>{"Alpha", "beta", "gamma", "Twin", "Twin"}));
    // The twins share name and identifier, yet neither is dropped. The copy from the folder given
    // first comes first.
    EXPECT_EQ(apps[3].path, home / "system/Twin.app");
    EXPECT_EQ(apps[4].path, home / "user/Twin.app");
}

TEST(AppInventoryTest, MeasuresBundleSizesOnlyWhenAsked) {
    TempDir home;
    writeBundle(home, "Applications/Big.app", infoPlist("org.x.big", "Big"));
    home.file("Applications/Big.app/Contents/Resources/blob", 64 * 1024);
    const AppInventory inventory(home.str(), std::vector{home / "Applications"});
    // Without measuring, the size is zero rather than missing, so a zero here does not mean an
    // empty bundle.
    EXPECT_EQ(inventory.applications(false).at(0).size, ByteCount::zero);
    EXPECT_EQ(inventory.applications(true).at(0).size,
              SizeCalculator::allocatedSize(home / "Applications/Big.app"));
    // A lower bound only, because the allocated size depends on the file system's block size and
    // includes Info.plist.
    EXPECT_GE(inventory.applications(true).at(0).size.bytes, 64 * 1024);
}

TEST(AppInventoryTest, LastUsedIsTheAccessTimeOfTheBundlesProgram) {
    TempDir home;
    PropertyList::Dictionary info{{"CFBundleIdentifier", "org.x.tool"}, {"CFBundleExecutable", "tool"}};
    writeBundle(home, "Applications/Tool.app", PropertyList(info));
    const std::string program = home.file("Applications/Tool.app/Contents/MacOS/tool", 10);
    info["CFBundleIdentifier"] = "org.x.escape";
    // Taken from Contents/MacOS, this path climbs to Applications/elsewhere, outside the bundle,
    // and must give no last use.
    info["CFBundleExecutable"] = "../../../elsewhere";
    writeBundle(home, "Applications/Escape.app", PropertyList(info));
    writeBundle(home, "Applications/Bare.app", infoPlist("org.x.bare"));

    struct statvfs volume {};
    ASSERT_EQ(::statvfs(program.c_str(), &volume), 0);
    // On a volume mounted without access times, reading a file leaves its time alone, so the test
    // could not show that measuring preserves it.
    if ((volume.f_flag & ST_NOATIME) != 0) GTEST_SKIP() << "the temporary folder keeps no access times";
    // The first entry is the access time, the second the modification time, which UTIME_OMIT
    // leaves as it is. The access time is thus older than the modification time, a case in which
    // even relatime mounts renew it on a read. The 500 nanoseconds show that the fraction of a
    // second survives.
    const timespec times[2] = {{1'600'000'000, 500}, {UTIME_OMIT, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, program.c_str(), times, 0), 0);

    // Sizes are requested on purpose: walking the bundle is the step that could disturb the access
    // time set above.
    const auto apps = AppInventory(home.str(), std::vector{home / "Applications"}).applications(true);
    ASSERT_EQ(apps.size(), 3u);
    for (const auto& app : apps) {
        if (app.bundleIdentifier == "org.x.tool") {
            EXPECT_EQ(app.lastUsed,
                      InstalledApp::Date(std::chrono::seconds(1'600'000'000) + std::chrono::nanoseconds(500)))
                << "measuring the bundle must not count as a use";
        } else {
            // Escape names a program outside its bundle and Bare names none. Both stay in the
            // list, just without a date.
            EXPECT_EQ(app.lastUsed, std::nullopt) << app.path;
        }
    }
}

// "com.applesauce.x" is not protected, so the dot after "apple" belongs to the prefix. Capitals do
// not match either.
TEST(AppInventoryTest, ProtectedIdentifiersArePrefixTestsThatKeepCase) {
    const std::string own = std::string(kOwnBundleIdentifierPrefix) + "Other";
    const std::vector<std::pair<std::string, bool>> cases{
        {"com.apple.Safari", true},  {"COM.APPLE.Safari", false}, {"com.applesauce.x", false}, {own, true},
        {"org.example.tool", false},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ((InstalledApp{"/p", "n", identifier, {}, {}}.isProtected()), expected) << identifier;
    }
}

TEST(AppInventoryTest, UnusedMeansLastUsedMoreThanAYearAgoAndNotProtected) {
    using namespace std::chrono;
    // A fixed present keeps the one-second boundary below exact, whatever day the test runs.
    const system_clock::time_point now = sys_days(year{2025} / 6 / 1);
    const auto app = [&](std::string id, std::optional<system_clock::time_point> used) {
        return InstalledApp{"/Applications/" + id + ".app", id, id, {}, used};
    };
    // A year is 365 days of 86,400 seconds, or 31,536,000 seconds. Exactly that age is not yet
    // unused; one second more is. An application without a date is left out, since nothing is
    // known about its use.
    const std::vector<InstalledApp> apps{
        app("org.x.exactlyAYear", now - seconds(31'536'000)),
        app("org.x.aSecondMore", now - seconds(31'536'001)),
        app("org.x.never", std::nullopt),
        app("com.apple.Old", now - years(5)),
        app("org.x.recent", now - days(3)),
        app("COM.APPLE.old", now - years(5)),
    };
    std::vector<std::string> unused;
    for (const auto& found : AppInventoryRules::unusedApps(apps, now))
        unused.push_back(found.bundleIdentifier);
    // COM.APPLE.old is five years old and escapes the protected prefix by its capitals, while
    // com.apple.Old is held back. The result keeps the order of the input.
    EXPECT_EQ(unused, (std::vector<std::string>{"org.x.aSecondMore", "COM.APPLE.old"}));
}

} // namespace
} // namespace sorvane
