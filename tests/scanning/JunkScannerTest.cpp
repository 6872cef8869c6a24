/*
 * Runs the junk scanner over real files in a temporary home folder and checks which items it
 * lists, what sizes it gives them and how it reports progress. Each test builds a Fixture from a
 * few rules, creates files below its home, adjusts the scanner's public fields if needed and then
 * calls run(), which returns the report together with the recorded progress calls. Expected sizes
 * come from the disk through allocated(), since the blocks a file or folder takes depend on the
 * file system. Later tests swap in a slow file system, a fixed list of running applications or a
 * cancel test that turns true midway.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "scanning/JunkScanner.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

// File sizes are given as multiples of this, so that files meant to differ in size also differ in
// allocated blocks.
constexpr std::size_t kBlock = 4096;

Rule rule(std::string id, std::string root, Category category = Category::userCaches) {
    Rule r;
    r.id = std::move(id);
    r.root = std::move(root);
    r.category = category;
    // Copied from r.id and not from the parameter, which was moved from above and no longer holds
    // the text.
    r.title = r.id;
    r.explanation = r.id;
    return r;
}

// Uses lstat so that a symbolic link is measured itself and not its target. st_blocks counts units
// of 512 bytes whatever the block size of the file system: 8 blocks make 4096 bytes. The status
// starts zeroed, so a failed call is reported as a test failure and yields 0.
std::int64_t allocated(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

struct ScanResult {
    JunkReport report;
    std::vector<std::pair<int, int>> progress;
};

// The scanner of a fixture home; callers adjust its fields before `run`.
struct Fixture {
    TempDir home;
    JunkScanner scanner;

    // An invalid rule set is reported here and the scanner goes on with an empty one, because a
    // fatal gtest assertion cannot be used in a constructor. All categories are switched on, so a
    // test that wants fewer has to replace the set.
    explicit Fixture(std::vector<Rule> rules) {
        auto set = RuleSet::init(home.str(), std::move(rules));
        EXPECT_TRUE(set) << set.error().description();
        scanner.rules = set.value_or(RuleSet{});
        scanner.home = home.str();
        scanner.fileSystem = std::make_shared<RealFileSystem>();
        scanner.runningApps = std::make_shared<StaticRunningApps>();
        for (const Category category : allCases<Category>()) scanner.categories.insert(category);
    }

    // The progress callback appends to a plain vector without a lock, so it relies on the scanner
    // never making two progress calls at once. An empty cancel test is the default.
    ScanResult run(const CancelTest& isCancelled = {}) const {
        ScanResult run;
        run.report =
            scanner.scan(isCancelled, [&](int done, int total) { run.progress.emplace_back(done, total); });
        return run;
    }
};

std::vector<std::string> groupIDs(const JunkReport& report) {
    std::vector<std::string> ids;
    for (const JunkGroup& group : report.groups) ids.push_back(group.id());
    return ids;
}

std::vector<std::string> itemNames(const JunkGroup& group) {
    std::vector<std::string> names;
    for (const JunkItem& item : group.items) names.push_back(*item.path.lastComponent());
    return names;
}

// The exact progress expected for a number of rules: countUp(3) is (1,3), (2,3), (3,3), and
// countUp(0) is empty. Comparing with it catches skipped, repeated and out-of-order calls alike.
std::vector<std::pair<int, int>> countUp(int total) {
    std::vector<std::pair<int, int>> calls;
    for (int done = 1; done <= total; ++done) calls.emplace_back(done, total);
    return calls;
}

TEST(JunkScanner, ItemsWithTheirAllocatedSizesLargestFirst) {
    Fixture f({rule("caches", "~/.cache")});
    f.home.file(".cache/small", 1);
    f.home.file(".cache/big/deep/a", 3 * kBlock);
    f.home.file(".cache/big/b", kBlock);
    f.home.file(".cache/medium", 2 * kBlock);
    f.home.file(".cache/empty");
    const std::string latin1 = std::string(".cache/caf") + '\xE9'; // not UTF-8
    // One byte, like "small", so both take the same space and their order in the result shows how
    // ties are settled. The name must also come back byte for byte although it is not valid UTF-8.
    f.home.file(latin1, 1);
    // A link to a large folder counts the link, never the folder.
    f.home.file("elsewhere/huge", 64 * kBlock);
    ASSERT_EQ(::symlink((f.home / "elsewhere").c_str(), (f.home / ".cache/link").c_str()), 0);

    const ScanResult run = f.run();
    // Fatal, because the next line indexes the first group.
    ASSERT_EQ(groupIDs(run.report), std::vector<std::string>{"caches"});
    const JunkGroup& group = run.report.groups[0];
    EXPECT_FALSE(group.unreadable);
    // The empty file and the link have no blocks; equal sizes keep the matcher's (name) order.
    EXPECT_EQ(itemNames(group),
              (std::vector<std::string>{"big", "medium", std::string("caf") + '\xE9', "small"}));
    // A folder's size includes its own blocks and those of its subfolders, not only the files
    // inside.
    const std::int64_t big = allocated(f.home / ".cache/big") + allocated(f.home / ".cache/big/deep") +
                             allocated(f.home / ".cache/big/deep/a") + allocated(f.home / ".cache/big/b");
    EXPECT_EQ(group.items[0].size, ByteCount{big});
    EXPECT_EQ(group.items[1].size, ByteCount{allocated(f.home / ".cache/medium")});
    EXPECT_EQ(group.items[0].path.text(), f.home / ".cache/big");
    EXPECT_EQ(run.progress, countUp(1));
}

TEST(JunkScanner, AFileWithSeveralLinksCountsOnceInTheReport) {
    Fixture f({rule("caches", "~/.cache"), rule("logs", "~/logs")});
    // This file gets five names: two in b, one directly in the cache, one in the logs and this
    // one. Its 98 blocks must appear once in the whole report, across items and across rules.
    const std::string data = f.home.file(".cache/a/data", 98 * kBlock);
    f.home.dir(".cache/b");
    f.home.dir("logs");
    for (const char* name : {".cache/b/data", ".cache/b/again", ".cache/twin", "logs/old.log"})
        ASSERT_EQ(::link(data.c_str(), (f.home / name).c_str()), 0) << name;

    const ScanResult run = f.run();
    ASSERT_EQ(groupIDs(run.report), (std::vector<std::string>{"caches", "logs"}));
    std::int64_t total = 0;
    for (const JunkGroup& group : run.report.groups) {
        for (const JunkItem& item : group.items) total += item.size.bytes;
    }
    // Folder b still adds its own blocks, while "twin" and "old.log" add nothing.
    EXPECT_EQ(total, allocated(f.home / ".cache/a") + allocated(data) + allocated(f.home / ".cache/b"));
    // The first item that holds the file counts it; the others stay listed, as removing the file frees
    // nothing until every name of it goes.
    EXPECT_EQ(itemNames(run.report.groups[0]), (std::vector<std::string>{"a", "b", "twin"}));
    EXPECT_EQ(run.report.groups[0].items[0].size.bytes, allocated(f.home / ".cache/a") + allocated(data));
    // A size of zero caused by sharing does not drop the item, unlike an empty file, which is left
    // out of the listing.
    EXPECT_EQ(run.report.groups[1].items.at(0).size, ByteCount::zero);
}

TEST(JunkScanner, AFileWithANameOutsideTheReportCountsNowhere) {
    // A thumbnail in the cache with other names elsewhere: cleaning frees its blocks only when every name
    // of it is in the report.
    struct Case {
        const char* what;
        const char* file;
        std::vector<const char*> otherNames;
        bool counted;
    };
    // Counting depends on where all the names are, not on how many there are. In the last case two
    // of three names are in the report, yet the third in Pictures keeps the blocks in use, so the
    // file adds nothing. With both names in the report, even under two different rules, it is
    // counted exactly once.
    const std::vector<Case> cases{
        {"another name in Documents", ".cache/thumbnails/poster.png", {"Documents/poster.png"}, false},
        {"the item itself, another name in Documents", ".cache/poster.png", {"Documents/poster.png"}, false},
        {"another name in the same cache item", ".cache/thumbnails/poster.png", {".cache/thumbnails/copy.png"}, true},
        {"names in two rules' items", ".cache/thumbnails/poster.png", {".local/share/recent/poster.png"}, true},
        {"names in two items and one in Pictures",
         ".cache/thumbnails/poster.png",
         {".local/share/recent/poster.png", "Pictures/poster.png"},
         false},
    };
    for (const Case& c : cases) {
        // A fresh home for each case, so links made for one cannot add names to the file of the
        // next.
        Fixture f({rule("caches", "~/.cache"), rule("recent", "~/.local/share/recent", Category::privacy)});
        const std::string file = f.home.file(c.file, 256 * kBlock);
        const std::int64_t fileBytes = allocated(file);
        for (const char* name : c.otherNames) {
            // A hard link needs its parent folder to exist already.
            f.home.dir(std::filesystem::path(name).parent_path().string());
            ASSERT_EQ(::link(file.c_str(), (f.home / name).c_str()), 0) << c.what;
        }

        const ScanResult run = f.run();
        std::int64_t total = 0;
        std::int64_t folders = 0; // their own blocks
        for (const JunkGroup& group : run.report.groups) {
            for (const JunkItem& item : group.items) {
                total += item.size.bytes;
                // Item folders have blocks of their own that are counted whatever happens to the
                // file, so they are added up apart. No item here has subfolders, so the top folder
                // is enough.
                if (std::filesystem::is_directory(item.path.text())) folders += allocated(item.path.text());
            }
        }
        EXPECT_EQ(total, folders + (c.counted ? fileBytes : 0)) << c.what;
    }
}

TEST(JunkScanner, KeptRulesFollowHelperAndCategoryChoices) {
    Rule system = rule("system", "~/sys", Category::systemCaches);
    system.requiresHelper = true;
    Fixture f({rule("caches", "~/.cache"), system, rule("privacy", "~/priv", Category::privacy)});
    for (const char* file : {".cache/a", "sys/b", "priv/c"}) f.home.file(file, 1);

    struct Case {
        const char* what;
        bool includeHelperRules;
        std::set<Category> categories;
        std::vector<std::string> groups;
    };
    const std::vector<Case> cases{
        {"helper rules left out unless asked",
         false,
         {Category::userCaches, Category::systemCaches, Category::privacy},
         {"caches", "privacy"}},
        {"helper rules asked for",
         true,
         {Category::userCaches, Category::systemCaches, Category::privacy},
         {"caches", "system", "privacy"}},
        {"privacy alone", true, {Category::privacy}, {"privacy"}},
        {"no category", true, {}, {}},
        {"only a helper rule, not asked", false, {Category::systemCaches}, {}},
    };
    // One fixture serves all the cases and its fields keep their values between runs, so both are
    // set each time.
    for (const Case& c : cases) {
        f.scanner.includeHelperRules = c.includeHelperRules;
        f.scanner.categories = c.categories;
        const ScanResult run = f.run();
        EXPECT_EQ(groupIDs(run.report), c.groups) << c.what;
        // No rule kept, no progress at all.
        EXPECT_EQ(run.progress, countUp(static_cast<int>(c.groups.size()))) << c.what;
    }
}

TEST(JunkScanner, MissingEmptyUnreadableIgnoredAndZeroSizedRoots) {
    // Only two of these six roots give a group. The plain file cannot be listed as a folder, so
    // its group is marked unreadable and has no items; a missing or empty root, one with only
    // zero-sized files and one whose entries are all ignored give none.
    Fixture f({rule("missing", "~/missing"), rule("unreadable", "~/plain-file"), rule("empty", "~/empty"),
               rule("zeros", "~/zeros"), rule("ignored", "~/ign"), rule("kept", "~/kept")});
    f.home.file("plain-file", 1);
    f.home.dir("empty");
    f.home.file("zeros/a");
    f.home.file("zeros/b");
    f.home.file("ign/Upper", 1);
    f.home.file("ign/\xC3\xA4rger", 1); // "ärger"
    f.home.file("kept/folder/child", 1);
    f.home.file("kept/other", 1);
    // Another letter case still hides; an entry naming a parent, or a child of an item, hides nothing.
    f.scanner.ignored = {f.home.str() + "/IGN/upper", f.home.str() + "/ign/\xC3\x84RGER",
                         f.home.str() + "/kept", f.home.str() + "/kept/folder/child"};

    const ScanResult run = f.run();
    EXPECT_EQ(groupIDs(run.report), (std::vector<std::string>{"unreadable", "kept"}));
    EXPECT_TRUE(run.report.groups[0].unreadable);
    EXPECT_TRUE(run.report.groups[0].items.empty());
    EXPECT_EQ(itemNames(run.report.groups[1]).size(), 2U);
    EXPECT_EQ(run.progress, countUp(6)); // every kept rule counts, also those that gave no group
}

// A file system that holds the listing of one folder back, so that rule finishes last.
class SlowListing final : public FileSystem {
public:
    explicit SlowListing(std::string slow) : slow_(std::move(slow)) {}
    std::expected<FileStat, FileSystemError> stat(const std::string& path) const override {
        return real_.stat(path);
    }
    std::expected<std::vector<std::string>, FileSystemError>
    listDirectory(const std::string& path) const override {
        // An exact string comparison: if the scanner spelled the folder differently, nothing would
        // be delayed and the order test would pass without testing anything.
        if (path == slow_) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return real_.listDirectory(path);
    }

private:
    RealFileSystem real_;
    std::string slow_;
};

// A trash lists every item, a link of no size too, each with its record's bytes; a record goes with its item,
// so the records' own row lists only those whose item is gone.
TEST(JunkScanner, TrashItemsCarryTheirRecordsAndLinksAreItems) {
    Rule records = rule("trash.info", "~/.local/share/Trash/info", Category::trash);
    // Limits the rule to record files, by a pattern on the name.
    records.match.include = std::vector<std::string>{"*.trashinfo"};
    Fixture fixture({rule("trash.files", "~/.local/share/Trash/files", Category::trash), records});
    const TempDir& home = fixture.home;
    const std::string files = home.dir(".local/share/Trash/files");
    const std::string info = home.dir(".local/share/Trash/info");
    const auto record = [&](const std::string& name) {
        return home.write(".local/share/Trash/info/" + name + ".trashinfo", "[Trash Info]\nPath=/x/" + name + "\n");
    };
    home.file(".local/share/Trash/files/movie.mkv", 3 * kBlock);
    record("movie.mkv");
    // The target does not exist, so the item can only be listed if the link itself is examined and
    // not followed.
    std::filesystem::create_symlink("/nowhere", files + "/dangling");
    record("dangling");
    // No record is written for this link, so its entry must carry none, and it sorts last as the
    // smallest.
    std::filesystem::create_symlink(home / "Documents", files + "/unrecorded");
    record("gone-long-ago");

    const JunkReport report = fixture.run().report;
    ASSERT_EQ(groupIDs(report), (std::vector<std::string>{"trash.files", "trash.info"}));
    const JunkGroup& trash = report.groups[0];
    EXPECT_EQ(itemNames(trash), (std::vector<std::string>{"movie.mkv", "dangling", "unrecorded"}));
    // The record's blocks are added to the item's own, since both go together.
    EXPECT_EQ(trash.items[0].size.bytes, allocated(files + "/movie.mkv") + allocated(info + "/movie.mkv.trashinfo"));
    EXPECT_EQ(trash.items[0].record, info + "/movie.mkv.trashinfo");
    EXPECT_EQ(trash.items[1].size.bytes, allocated(files + "/dangling") + allocated(info + "/dangling.trashinfo"));
    EXPECT_EQ(trash.items[2].record, std::nullopt);
    // The records of "movie.mkv" and "dangling" are already covered by their items; listing them
    // here again would count their bytes twice.
    EXPECT_EQ(itemNames(report.groups[1]), std::vector<std::string>{"gone-long-ago.trashinfo"});
}

TEST(JunkScanner, GroupsKeepRuleOrderWhateverOrderRulesFinish) {
    Fixture f({rule("first", "~/one"), rule("second", "~/two"), rule("third", "~/three")});
    for (const char* file : {"one/a", "two/b", "three/c"}) f.home.file(file, 1);
    // Delays the first rule by 200 ms, so a report built in order of completion would put "first"
    // at the end.
    f.scanner.fileSystem = std::make_shared<SlowListing>(f.home / "one");
    EXPECT_EQ(groupIDs(f.run().report), (std::vector<std::string>{"first", "second", "third"}));
}

TEST(JunkScanner, ItemsHeldByRunningApplications) {
    // Three rules for three ways to decide: an owner that names the application, no owner so that
    // each item's own name is compared, and an owner without the flag, which must hold nothing
    // back.
    Rule owned = rule("owned", "~/owned");
    owned.skipIfAppRunning = true;
    owned.owner = "Firefox-ESR";
    Rule byName = rule("byName", "~/.cache");
    byName.skipIfAppRunning = true;
    Rule unflagged = rule("unflagged", "~/free");
    unflagged.owner = "firefox-esr";
    Fixture f({owned, byName, unflagged});
    f.home.file("owned/anything", kBlock);
    f.home.file(".cache/Org.Example.App.Helper", 2 * kBlock);
    f.home.file(".cache/org.example.apps", kBlock);
    f.home.file(".cache/Code", kBlock);
    f.home.file("free/x", kBlock);
    // Letter case is mixed on both sides, in the owner and in this list, yet the holder is
    // expected in lower case.
    f.scanner.runningApps = std::make_shared<StaticRunningApps>(
        std::unordered_set<std::string>{"firefox-esr", "ORG.EXAMPLE.APP", "code"});

    const ScanResult run = f.run();
    ASSERT_EQ(groupIDs(run.report), (std::vector<std::string>{"owned", "byName", "unflagged"}));
    // Keyed by the file name alone, which works because no two items in these rules share a name.
    std::map<std::string, std::optional<std::string>> holders;
    for (const JunkGroup& group : run.report.groups) {
        for (const JunkItem& item : group.items) holders[*item.path.lastComponent()] = item.inUseBy;
    }
    const std::map<std::string, std::optional<std::string>> expected{
        {"anything", "firefox-esr"},                   // the owner decides, whatever the item's name
        {"Org.Example.App.Helper", "org.example.app"}, // an identifier followed by a dot
        {"org.example.apps", std::nullopt},            // more letters on the last word: free
        {"Code", "code"},
        {"x", std::nullopt}, // the rule does not care about running applications
    };
    EXPECT_EQ(holders, expected);

    // A held item keeps its size in the group but not in what can be freed.
    const JunkGroup& held = run.report.groups[1];
    EXPECT_GT(held.items[0].size, ByteCount::zero);
    // "Code" and "org.example.apps" take one block each, so the second item has the expected size
    // whichever of them comes second.
    EXPECT_EQ(held.availableBytes(), held.items[1].size); // only the free "org.example.apps"
}

TEST(JunkScanner, RunningOwner) {
    const std::unordered_set<std::string> running{"org.app", "code"};
    struct Case {
        const char* candidate;
        std::optional<std::string> owner;
    };
    // A match must cover the whole candidate or end right before a dot. So "org.app.helper.cache"
    // belongs to "org.app" and "code." to "code", while "org.apps" and "xcode" merely contain a
    // running name, and "org" is only the start of one.
    for (const Case& c : std::vector<Case>{{"org.app", "org.app"},
                                           {"ORG.App", "org.app"},
                                           {"org.app.helper.cache", "org.app"},
                                           {"org.apps", std::nullopt},
                                           {"org", std::nullopt},
                                           {"code.", "code"},
                                           {"", std::nullopt},
                                           {"xcode", std::nullopt}}) {
        EXPECT_EQ(JunkScanner::runningOwner(c.candidate, running), c.owner) << c.candidate;
    }
    EXPECT_EQ(JunkScanner::lowercased("ÄRGER.App"), "ärger.app");
    EXPECT_EQ(JunkScanner::lowercased("A\xE9"), "a\xE9"); // not UTF-8: ASCII letters only
    // Two different invalid bytes must stay different; if both became the same replacement
    // character, unrelated names would compare equal.
    EXPECT_NE(JunkScanner::lowercased("\xE9"), JunkScanner::lowercased("\xE8"));
}

TEST(JunkScanner, CancelledFromTheStartStillCountsEveryRule) {
    Fixture f({rule("a", "~/a"), rule("b", "~/b"), rule("c", "~/c")});
    for (const char* file : {"a/1", "b/2", "c/3"}) f.home.file(file, 1);
    // Progress still runs to the full total after a cancel, so a display that waits for the last
    // rule is not left hanging.
    const ScanResult run = f.run([] { return true; });
    EXPECT_TRUE(run.report.groups.empty());
    EXPECT_EQ(run.progress, countUp(3));
}

TEST(JunkScanner, CancelledMidScanKeepsWhatFinished) {
    std::vector<Rule> rules;
    // Forty rules with twenty files each give the scan enough work for a cancel to land in the
    // middle.
    for (int i = 0; i < 40; ++i) rules.push_back(rule("r" + std::to_string(i), "~/r" + std::to_string(i)));
    Fixture f(rules);
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 20; ++j) f.home.file("r" + std::to_string(i) + "/d/" + std::to_string(j), 1);
    }
    const JunkReport full = f.run().report;
    ASSERT_EQ(full.groups.size(), 40U);

    // The test answers true from its hundredth call on: a few rules are matched and measured by then, and
    // measuring them polls far more often than the rules still waiting to start.
    std::atomic<int> polls{0};
    std::vector<std::pair<int, int>> progress;
    const JunkReport partial = f.scanner.scan(
        [&] { return ++polls > 100; }, [&](int done, int total) { progress.emplace_back(done, total); });
    EXPECT_EQ(progress, countUp(40));
    ASSERT_FALSE(partial.groups.empty());
    // Without this the test could pass although the cancel came too late to stop anything.
    EXPECT_LT(partial.groups.size(), full.groups.size());
    // Every group that came back is in rule order and has no more than the full scan found.
    std::size_t next = 0;
    for (const JunkGroup& group : partial.groups) {
        while (next < full.groups.size() && full.groups[next].id() != group.id()) ++next;
        ASSERT_LT(next, full.groups.size()) << group.id();
        // Not an equality, since a group that came back may hold less than the full scan measured.
        EXPECT_LE(group.availableBytes(), full.groups[next].availableBytes());
    }
}

} // namespace
} // namespace sorvane
