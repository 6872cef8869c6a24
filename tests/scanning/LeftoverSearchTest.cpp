/*
 * Places files in a temporary home and checks which of them a search for one application reports,
 * and whether as an exact or a possible match. Most tests run `LeftoverSearch` directly; some go
 * through `AppInventory` or `forApp`, which take the other installed applications into account.
 * Results are reduced by `byName` or `byPlace` to maps, so those tests compare content regardless
 * of order; order has its own test. Identifiers give exact matches and application names possible
 * ones.
 */
#include "scanning/LeftoverSearch.hpp"

#include <gtest/gtest.h>

#include "scanning/AppInventory.hpp"
#include "scanning/AppInventoryRules.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Match = Leftover::Match;

// Entries by their name, with the folder they were found in and how.
std::map<std::string, std::pair<std::string, Match>> byName(const std::vector<Leftover>& found) {
    std::map<std::string, std::pair<std::string, Match>> out;
    for (const auto& leftover : found) {
        // The key is the last path component. Two entries of the same name in different folders
        // would collapse into one, the later winning, so tests counting this map use distinct
        // names.
        out[leftover.path.substr(leftover.path.rfind('/') + 1)] = {leftover.location, leftover.match};
    }
    return out;
}

// Entries by their place under the Library folder, and how they matched.
std::map<std::string, Match> byPlace(const std::string& home, const std::vector<Leftover>& found) {
    std::map<std::string, Match> out;
    for (const auto& leftover : found) {
        EXPECT_TRUE(leftover.path.starts_with(home + "/Library/" + leftover.location + "/")) << leftover.path;
        // 9 is the length of "/Library/", so "<home>/Library/Logs/tool" becomes "Logs/tool". The
        // check above makes sure that this prefix is really there before it is cut off.
        out[leftover.path.substr(home.size() + 9)] = leftover.match;
    }
    return out;
}

TEST(LeftoverSearchTest, MatchesByIdentifierAndByNameAsEachFolderSays) {
    TempDir home;
    // Entries missing from the expected map matter as much as those in it. "toolbox" continues the
    // identifier without a dot, so it belongs to something else. A leading team prefix counts in
    // Group Containers but not in Caches. Logs matches the name "tool" but not the identifier
    // file, and the folder Unlisted is not searched.
    for (const std::string entry : {
             "Preferences/com.example.Tool.plist",
             "Preferences/com.example.tool.agent.plist",
             "Preferences/com.example.toolbox.plist",
             "Group Containers/ABCDE12345.com.example.tool",
             "Caches/ABCDE12345.com.example.tool",
             "Saved Application State/com.example.tool.savedState",
             "Cookies/com.example.tool.binarycookies",
             "Application Support/Tool",
             "Logs/tool",
             "Logs/com.example.tool.log",
             "LaunchAgents/com.example.tool.helper.plist",
             "Containers/com.example.tool/Data/x",
             "Unlisted/com.example.tool",
         }) {
        home.file("Library/" + entry, 10);
    }
    home.dir("Library/Application Support/com.example.tool");

    // The identifier is given with a capital T while most files use a small one: case does not
    // count. For Containers the reported path is the application's folder, not the file deep
    // inside it.
    const auto found =
        AppInventory(home.str(), std::vector<std::string>{}).leftovers("com.example.Tool", "Tool", {});
    EXPECT_EQ(byPlace(home.str(), found),
              (std::map<std::string, Match>{
                  {"Preferences/com.example.Tool.plist", Match::exact},
                  {"Preferences/com.example.tool.agent.plist", Match::exact},
                  {"Group Containers/ABCDE12345.com.example.tool", Match::exact},
                  {"Saved Application State/com.example.tool.savedState", Match::exact},
                  {"Cookies/com.example.tool.binarycookies", Match::exact},
                  {"Application Support/Tool", Match::possible},
                  {"Application Support/com.example.tool", Match::exact},
                  {"Logs/tool", Match::possible},
                  {"LaunchAgents/com.example.tool.helper.plist", Match::exact},
                  {"Containers/com.example.tool", Match::exact},
              }));
    EXPECT_EQ(byName(found).at("com.example.tool.savedState").first, "Saved Application State");
}

TEST(LeftoverSearchTest, AnotherApplicationsMoreSpecificFilesAreNotExact) {
    TempDir home;
    home.file("Library/Preferences/com.example.tool.plist", 10);
    home.file("Library/Preferences/com.example.tool.pro.plist", 10);
    home.file("Library/Caches/com.example.tool.pro.helper", 10);
    home.file("Library/Caches/com.example.tool.helper", 10);

    const InstalledApp tool{"/A/Tool.app", "Tool", "com.example.tool", {}, {}};
    // This identifier extends the other one by a dot and a word, so its files also satisfy the
    // shorter one's prefix rule. The more specific application must win them, even though the
    // files spell it in lower case.
    const InstalledApp pro{"/A/Tool Pro.app", "Tool Pro", "com.example.Tool.Pro", {}, {}};
    const auto mine =
        byName(AppInventory(home.str(), std::vector<std::string>{}).leftovers(tool, {tool, pro}));
    // "com.example.tool.helper" stays with the shorter identifier because no listed application
    // has a longer one that fits.
    EXPECT_EQ(mine.size(), 2u);
    EXPECT_TRUE(mine.contains("com.example.tool.plist"));
    EXPECT_TRUE(mine.contains("com.example.tool.helper"));

    // The list of installed applications contains the searched one itself, which must not take its
    // own files out of the result.
    const auto theirs = byName(LeftoverSearch::forApp(home.str(), pro, {tool, pro}).run());
    EXPECT_EQ(theirs.size(), 2u);
    EXPECT_TRUE(theirs.contains("com.example.tool.pro.plist"));

    // Without knowing of the sibling the prefix rule takes its files too.
    EXPECT_EQ((LeftoverSearch{home.str(), "com.example.tool", "Tool", {}}.run().size()), 4u);
}

TEST(LeftoverSearchTest, RefusesShortAndVendorIdentifiersAndShortNames) {
    TempDir home;
    home.file("Library/Preferences/a.b.plist");
    home.file("Library/Preferences/com.apple.mail.plist");
    home.file("Library/Application Support/go");
    // Each row is refused for its own reason. "a.b" and "ab" are too short although a.b.plist
    // exists. The vendor prefix is recognised in any case, so the mail settings stay out. The last
    // identifier is long enough, but the folder "go" could match only through the two-letter name.
    for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
             {"a.b", "ab"}, {"COM.Apple.Mail", "Mail"}, {"org.golang.go", "Go"}}) {
        EXPECT_TRUE((LeftoverSearch{home.str(), id, name, {}}.run().empty())) << id;
    }
}

TEST(LeftoverSearchTest, ExactComeFirstThenLargerFirst) {
    TempDir home;
    home.file("Library/Preferences/com.example.tool.plist", 10);
    // The largest entry matches by name alone, so it shows that the kind of match is compared
    // before the size: it still comes last.
    home.file("Library/Application Support/Tool/data", 64 * 1024);
    home.file("Library/Caches/com.example.tool/small", 4096);
    home.file("Library/Caches/com.example.tool.big/large", 32 * 1024);

    const auto found = LeftoverSearch{home.str(), "com.example.tool", "Tool", {}}.run();
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].path, home / "Library/Caches/com.example.tool.big");
    EXPECT_EQ(found[1].path, home / "Library/Caches/com.example.tool");
    EXPECT_EQ(found[2].path, home / "Library/Preferences/com.example.tool.plist");
    EXPECT_EQ(found[3].match, Match::possible);
    // The size covers the whole folder as `SizeCalculator` measures it, which is allocated space
    // and not the length of the files.
    EXPECT_EQ(found[0].size, SizeCalculator::allocatedSize(found[0].path));
    EXPECT_GT(found[0].size, found[1].size);

    // Just the paths of possible matches are returned here; the three exact ones are left out.
    EXPECT_EQ(AppInventoryRules::possibleMatchPaths(found), (std::set<std::string>{found[3].path}));
    EXPECT_TRUE(AppInventoryRules::possibleMatchPaths({}).empty());
}

TEST(LeftoverSearchTest, AnExactMatchReplacesAPossibleOneOfTheSamePath) {
    TempDir home;
    home.file("Library/Application Support/com.example.tool", 10);
    // Name and identifier are the same text, so both rules hit this one path. It must appear once,
    // with the stronger match; a second entry would count its size twice.
    const auto found = LeftoverSearch{home.str(), "com.example.tool", "com.example.tool", {}}.run();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].match, Match::exact);
}

TEST(LeftoverSearchTest, AMissingLibraryOrACancelledSearchFindsNothingMore) {
    TempDir home;
    EXPECT_TRUE((LeftoverSearch{home.str(), "com.example.tool", "Tool", {}}.run().empty()));
    home.file("Library/Preferences/com.example.tool.plist");
    // The file exists by now, so the empty result is due to the cancel test, which answers true at
    // its first call.
    EXPECT_TRUE(
        (LeftoverSearch{home.str(), "com.example.tool", "Tool", {}}.run([] { return true; }).empty()));
}

// A packaged program whose desktop id is too short to search by: its package's names are whole names in the
// XDG folders only, and the desktop's shared folders stay out even when a package's source carries their
// name (gnome-shell's extension tool).
TEST(LeftoverSearchTest, APackagesNamesMatchWholeXdgNamesButNeverTheDesktopsShared) {
    TempDir home;
    for (const std::string_view file :
         {".config/vlc/vlcrc", ".local/share/vlc/ml.xspf", ".config/vlc-skins/x",
          ".config/mozilla/firefox/p/places.sqlite", ".local/share/gnome-shell/x", ".config/dconf/user",
          "Library/Preferences/vlc", "vlc/notes.txt"}) {
        home.file(file, 10);
    }
    LeftoverSearch search{home.str(), "vlc", "VLC", {}};
    // As an identifier "vlc" is too short, and the name "VLC" alone does not reach the XDG
    // folders. This empty result shows that the matches below come from the package fields.
    EXPECT_TRUE(search.run().empty());
    // The package's own name gives exact matches, the related names possible ones. "vlc-skins"
    // stays out because the whole name must agree, and the entries under Library and directly in
    // the home because package names are not looked up there. The search can be run again after
    // its fields change.
    search.packageName = "vlc";
    search.relatedNames = {"mozilla", "gnome-shell", "dconf"};
    std::map<std::string, Match> found;
    for (const auto& leftover : search.run())
        found[leftover.path.substr(home.str().size() + 1)] = leftover.match;
    EXPECT_EQ(found, (std::map<std::string, Match>{{".config/vlc", Match::exact},
                                                   {".local/share/vlc", Match::exact},
                                                   {".config/mozilla", Match::possible}}));
}

} // namespace
} // namespace sorvane
