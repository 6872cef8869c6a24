/*
 * Checks how a rule becomes a list of items on disk: which names its filter takes, how a fixed
 * root is listed and how a root with wildcards is expanded into several. Most tests build a tree
 * in a temporary home, so that "~" leads into it, and compare the names found or the whole
 * outcome. A fixed root tells missing, unreadable and empty apart, while a pattern root that
 * yields nothing counts as missing. Matches on locked folders run as an unprivileged user, since
 * root could list them anyway.
 */
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/AppIdentity.hpp"
#include "rules/RuleMatcher.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

// The rule has no filter of its own, so a test sets just what it is about. The id "r" comes back
// as ruleID in the matches.
Rule ruleAt(std::string root) {
    Rule rule;
    rule.id = "r";
    rule.root = std::move(root);
    return rule;
}

// Keeps the order of the matches, so comparing the result checks the order too. A match is
// expected to have a last component, as the optional is dereferenced unchecked.
std::vector<std::string> names(const RuleMatchOutcome& outcome) {
    std::vector<std::string> result;
    for (const RuleMatch& match : outcome.matches()) result.push_back(*match.path.lastComponent());
    return result;
}

// The default time, in seconds since 1970, falls in the year 2096, so files made by a test are
// never newer than "now".
RuleMatcher matcherFor(const std::string& home, double now = 4'000'000'000.0) {
    return RuleMatcher(std::make_shared<RealFileSystem>(), home, now);
}

TEST(RuleMatcherNameFilter, FixedExclusionsThenExcludeThenInclude) {
    Rule any = ruleAt("/x");
    const std::string own = std::string(kOwnBundleIdentifierPrefix) + "cache";
    std::string ownUpper = own;
    // toupper is undefined for a negative char, hence the cast by way of unsigned char.
    for (char& c : ownUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Refused although the rule excludes nothing, and whatever the case of the letters.
    for (const std::string& refused :
         {std::string(".DS_Store"), std::string(".ds_store"), std::string(".localized"), own, ownUpper}) {
        EXPECT_FALSE(RuleMatcher::accepts(refused, any)) << refused;
    }
    EXPECT_TRUE(RuleMatcher::accepts(".cache", any));

    struct Case {
        std::vector<std::string> exclude;
        // Absent means no restriction, which is not the same as an empty list.
        std::optional<std::vector<std::string>> include;
        std::string name;
        bool taken;
    };
    // Patterns ignore case and have to cover the whole name: "go-build" takes "Go-Build", but
    // "pip" does not take "pipx". The last pattern is three bytes with a NUL in the middle; read
    // as a C string it would shrink to "a" and wrongly take that name.
    const std::vector<Case> cases{
        {{"*.LOG"}, std::nullopt, "a.log", false},
        {{"*.LOG"}, std::nullopt, "a.txt", true},
        {{}, std::vector<std::string>{"*"}, ".cache", true}, // no special leading dot
        {{}, std::vector<std::string>{"?cache"}, ".cache", true},
        {{}, std::vector<std::string>{}, "anything", false}, // present but empty takes nothing
        {{}, std::vector<std::string>{"pip", "go-build"}, "Go-Build", true},
        {{}, std::vector<std::string>{"pip"}, "pipx", false},
        {{"keep"}, std::vector<std::string>{"*"}, "KEEP", false}, // exclude wins over include
        {{}, std::vector<std::string>{"[ab]*"}, "beta", true},
        {{}, std::vector<std::string>{"\\*"}, "*", true},
        {{}, std::vector<std::string>{"\\*"}, "x", false},
        {{}, std::vector<std::string>{"*.sqlite*"}, "cookies.sqlite-wal", true},
        {{}, std::vector<std::string>{std::string("a\0b", 3)}, "a", false},
    };
    for (const Case& c : cases) {
        Rule rule = ruleAt("/x");
        rule.match.exclude = c.exclude;
        rule.match.include = c.include;
        EXPECT_EQ(RuleMatcher::accepts(c.name, rule), c.taken) << c.name;
    }
}

TEST(RuleMatcherFixedRoot, MissingFileEmptyAndInvalidRoots) {
    TempDir home;
    const std::string file = home.file("plain");
    home.dir("empty");
    const RuleMatcher matcher = matcherFor(home.str());

    EXPECT_EQ(matcher.match(ruleAt("~/missing")), RuleMatchOutcome::rootMissing());
    EXPECT_EQ(matcher.match(ruleAt("relative/path")), RuleMatchOutcome::rootMissing());
    // ~/empty exists, but a root with ".." in it is not resolved to get there; it counts as
    // missing.
    EXPECT_EQ(matcher.match(ruleAt("~/a/../empty")), RuleMatchOutcome::rootMissing());
    // An existing folder without items is found with an empty list, which callers can tell from a
    // missing one.
    EXPECT_EQ(matcher.match(ruleAt("~/empty")), RuleMatchOutcome::found({}));

    // A root that exists but is no folder is unreadable rather than missing, and the error carries
    // the path with "~" expanded.
    const RuleMatchOutcome onFile = matcher.match(ruleAt("~/plain"));
    ASSERT_EQ(onFile.kind(), RuleMatchOutcome::Kind::rootUnreadable);
    EXPECT_EQ(onFile.error()->kind, FileSystemError::Kind::notADirectory);
    EXPECT_EQ(onFile.error()->path, file);
}

TEST(RuleMatcherFixedRoot, UnlistableRootIsUnreadable) {
    TempDir home;
    // Lets the other user pass through the home folder, so that the failure comes from "locked"
    // and not from its parent.
    ASSERT_EQ(::chmod(home.str().c_str(), 0755), 0);
    const std::string locked = home.dir("locked");
    home.file("locked/inside");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The callback hands back a single integer, so the error is reduced to its kind, with -1 for a
    // match that gave no error.
    const auto kind = testing::runAsNobody([&] {
        const RuleMatchOutcome outcome = matcherFor(home.str()).match(ruleAt("~/locked"));
        return outcome.error() ? static_cast<std::int64_t>(outcome.error()->kind) : -1;
    });
    ASSERT_TRUE(kind);
    EXPECT_EQ(*kind, static_cast<std::int64_t>(FileSystemError::Kind::permissionDenied));
}

TEST(RuleMatcherFixedRoot, TakesDirectChildrenOfEveryKindInListingOrder) {
    TempDir home;
    home.file("Caches/b-file", 10);
    home.file("Caches/a-dir/deep/inside", 10);
    home.file("Caches/.hidden");
    home.file("Caches/.DS_Store");
    // The target does not exist, so this item is taken only if the link itself is looked at and
    // not what it points to.
    ASSERT_EQ(::symlink("/nonexistent", (home / "Caches/c-link").c_str()), 0);
    ASSERT_EQ(::mkfifo((home / "Caches/d-fifo").c_str(), 0600), 0);
    const std::string latin1 = std::string("e-caf") + '\xE9'; // not UTF-8
    home.file("Caches/" + latin1);

    const RuleMatchOutcome outcome = matcherFor(home.str()).match(ruleAt("~/Caches"));
    ASSERT_EQ(outcome.kind(), RuleMatchOutcome::Kind::matches);
    // Names are in byte order, not in the order they were created: the dot sorts before the
    // letters, and a-dir comes before b-file although it was made later. .hidden is taken while
    // .DS_Store is left out. Of a-dir only the folder itself is listed, nothing from within.
    EXPECT_EQ(names(outcome),
              (std::vector<std::string>{".hidden", "a-dir", "b-file", "c-link", "d-fifo", latin1}));
    const auto& matches = outcome.matches();
    EXPECT_EQ(matches[1].kind, FileKind::directory);
    EXPECT_EQ(matches[2].kind, FileKind::file);
    EXPECT_EQ(matches[3].kind, FileKind::symlink);
    EXPECT_EQ(matches[4].kind, FileKind::other);
    EXPECT_EQ(matches[2].ruleID, "r");
    EXPECT_EQ(matches[2].path.text(), home / "Caches/b-file");
    // The byte E9 comes back unchanged. A name converted to UTF-8 and back would no longer lead to
    // the file.
    EXPECT_EQ(matches[5].path.text(), home / ("Caches/" + latin1));
}

TEST(RuleMatcherFixedRoot, RootThatIsALinkIsListedThroughIt) {
    TempDir home;
    home.file("real/item");
    ASSERT_EQ(::symlink((home / "real").c_str(), (home / "alias").c_str()), 0);
    const RuleMatchOutcome outcome = matcherFor(home.str()).match(ruleAt("~/alias"));
    ASSERT_EQ(outcome.matches().size(), 1U);
    // The path keeps the name of the link the rule gave and is not rewritten to "real".
    EXPECT_EQ(outcome.matches()[0].path.text(), home / "alias/item");
}

// Links on the way to an application's folder are followed; a link inside it leads somewhere that is not
// the application's, and its root is not listed at all.
TEST(RuleMatcherFixedRoot, ALinkInsideAnApplicationsFolderIsNotFollowed) {
    TempDir home;
    home.file("Documents/taxes.ods");
    home.file("elsewhere/config/app/Default/Cookies");
    // Here the link is .config itself, above the application's folder, so Cookies is found through
    // it.
    ASSERT_EQ(::symlink((home / "elsewhere/config").c_str(), (home / ".config").c_str()), 0);
    home.dir(".local/share/app");
    // Here the link is the root's own last piece and lies inside the application's folder.
    // Following it would list taxes.ods from Documents.
    ASSERT_EQ(::symlink((home / "Documents").c_str(), (home / ".local/share/app/Default").c_str()), 0);
    // Made in the link's target, so it is reached as ~/.config/app/Profile: one link followed on
    // the way does not excuse another further in.
    ASSERT_EQ(::symlink((home / "Documents").c_str(), (home / "elsewhere/config/app/Profile").c_str()), 0);

    EXPECT_EQ(names(matcherFor(home.str()).match(ruleAt("~/.config/app/Default"))),
              std::vector<std::string>{"Cookies"});
    EXPECT_EQ(matcherFor(home.str()).match(ruleAt("~/.local/share/app/Default")), RuleMatchOutcome::rootMissing());
    EXPECT_EQ(matcherFor(home.str()).match(ruleAt("~/.config/app/Profile")), RuleMatchOutcome::rootMissing());
}

TEST(RuleMatcherFixedRoot, MinimumAgeAgainstStatusTimes) {
    TempDir home;
    const std::string item = home.file("Logs/old.log");
    const auto status = RealFileSystem().stat(item);
    ASSERT_TRUE(status);
    // Ages are counted from the file's own time, not from the clock, so the limits below are exact
    // to the second.
    const double modified = static_cast<double>(status->modificationTime);
    Rule rule = ruleAt("~/Logs");

    // 30 days are 30 * 86400 = 2,592,000 seconds. At exactly that age the file is taken; one
    // second earlier it is not.
    rule.match.minAgeDays = 30;
    EXPECT_EQ(names(matcherFor(home.str(), modified + 30 * 86'400.0).match(rule)),
              std::vector<std::string>{"old.log"});
    EXPECT_TRUE(names(matcherFor(home.str(), modified + 30 * 86'400.0 - 1).match(rule)).empty());

    // A minimum of 0 is still a check: an age of 0 passes and an age of -1 second does not.
    rule.match.minAgeDays = 0;
    EXPECT_EQ(names(matcherFor(home.str(), modified).match(rule)), std::vector<std::string>{"old.log"});
    EXPECT_TRUE(names(matcherFor(home.str(), modified - 1).match(rule)).empty()); // lies in the future

    // Without a minimum the time plays no part. At "now" = 0 the file lies decades ahead and is
    // taken all the same.
    rule.match.minAgeDays.reset();
    EXPECT_EQ(names(matcherFor(home.str(), 0).match(rule)), std::vector<std::string>{"old.log"});
}

// Lists a name that is gone by the time it is stat'ed, as when a file disappears mid-scan.
class VanishingFileSystem final : public FileSystem {
public:
    std::expected<FileStat, FileSystemError> stat(const std::string& path) const override {
        // Passed straight on, so "vanished" gets the error of a file that really is not there.
        return real_.stat(path);
    }
    std::expected<std::vector<std::string>, FileSystemError>
    listDirectory(const std::string& path) const override {
        auto listed = real_.listDirectory(path);
        // Put in front of the real names, so a matcher that stopped at the failed stat would miss
        // those after it. A failed listing is passed on as it is.
        if (listed) listed->insert(listed->begin(), "vanished");
        return listed;
    }

private:
    RealFileSystem real_;
};

TEST(RuleMatcherFixedRoot, ChildThatVanishesIsSkipped) {
    TempDir home;
    home.file("Caches/stays");
    const RuleMatcher matcher(std::make_shared<VanishingFileSystem>(), home.str(), 0);
    EXPECT_EQ(names(matcher.match(ruleAt("~/Caches"))), std::vector<std::string>{"stays"});
}

TEST(RuleMatcherPatternRoot, VolumesEachContributeTheirOwnMatches) {
    TempDir tmp;
    // "{uid}" in a root stands for this number, so the trash folders have to be named after the
    // user running the test.
    const std::string uid = std::to_string(::getuid());
    tmp.file("Volumes/One/.Trashes/" + uid + "/trashed-1");
    tmp.file("Volumes/One/.Trashes/" + uid + "/trashed-2");
    // Two matches the glob but has no .Trashes folder, so it adds no root.
    tmp.dir("Volumes/Two/unrelated");
    tmp.file("Volumes/Three/.Trashes/" + uid + "/trashed-3");
    // A link that the glob matches is not a volume folder to a stat that does not follow links.
    ASSERT_EQ(::symlink((tmp / "Volumes/One").c_str(), (tmp / "Volumes/Startup").c_str()), 0);

    const Rule rule = ruleAt(tmp / "Volumes/*/.Trashes/{uid}");
    // The home does not exist, which shows that an absolute pattern can do without it.
    const RuleMatcher matcher = matcherFor("/nonexistent-home");
    // Roots come in byte order, One before Three, and the matches below follow them volume by
    // volume. The linked Startup is absent, so the items of One are not listed twice.
    EXPECT_EQ(matcher.expandRoots(rule, ::getuid()),
              (std::vector<std::string>{tmp / ("Volumes/One/.Trashes/" + uid),
                                        tmp / ("Volumes/Three/.Trashes/" + uid)}));
    EXPECT_EQ(names(matcher.match(rule)), (std::vector<std::string>{"trashed-1", "trashed-2", "trashed-3"}));
    EXPECT_EQ(matcher.match(ruleAt(tmp / "Volumes/*/.Nothing/{uid}")), RuleMatchOutcome::rootMissing());
    // Here the fixed part before the glob is missing already, with the same outcome as a pattern
    // that finds no folder.
    EXPECT_EQ(matcher.match(ruleAt(tmp / "Nowhere/*/x")), RuleMatchOutcome::rootMissing());
}

TEST(RuleMatcherPatternRoot, VolumeThatCannotBeListedAddsNothingSilently) {
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.str().c_str(), 0755), 0);
    tmp.file("Volumes/One/.Trashes/65534/readable");
    tmp.file("Volumes/Two/.Trashes/65534/locked");
    ASSERT_EQ(::chmod((tmp / "Volumes/Two/.Trashes/65534").c_str(), 0), 0);
    tmp.file("Volumes/Three/.Trashes/65534/locked-too");
    ASSERT_EQ(::chmod((tmp / "Volumes/Three/.Trashes/65534").c_str(), 0), 0);

    // Runs as the unprivileged user 65534, for whom "{uid}" is 65534.
    const auto result = testing::runAsNobody([&] {
        const RuleMatcher matcher = matcherFor("/nonexistent-home");
        const RuleMatchOutcome some = matcher.match(ruleAt(tmp / "Volumes/*/.Trashes/{uid}"));
        // "T*" leaves just Two and Three, both locked. With no readable root left the outcome is
        // missing, not unreadable as it would be for a fixed root.
        const RuleMatchOutcome none = matcher.match(ruleAt(tmp / "Volumes/T*/.Trashes/{uid}"));
        const bool someOk = names(some) == std::vector<std::string>{"readable"};
        const bool noneOk = none == RuleMatchOutcome::rootMissing();
        // Both answers are packed into the one integer that can be returned: 11 means both hold,
        // 10 only the first, 1 only the second.
        return std::int64_t{someOk} * 10 + std::int64_t{noneOk};
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 11);
}

TEST(RuleMatcherPatternRoot, HiddenFoldersOnlyForHiddenPieces) {
    TempDir home;
    home.file("box/.Trashes/item");
    home.file("box/Visible/item");
    home.file("box/plainfile");
    const RuleMatcher matcher = matcherFor(home.str());
    // "*" passes over .Trashes for its leading dot and over plainfile because it is no folder.
    // This is stricter than the name filter, where "*" does take ".cache".
    EXPECT_EQ(matcher.expandComponent(home / "box", "*"), std::vector<std::string>{home / "box/Visible"});
    EXPECT_EQ(matcher.expandComponent(home / "box", ".T*"), std::vector<std::string>{home / "box/.Trashes"});
    EXPECT_EQ(matcher.expandComponent(home / "box", "?isible"),
              std::vector<std::string>{home / "box/Visible"});
    // A missing parent expands to nothing and is no error.
    EXPECT_EQ(matcher.expandComponent(home / "missing", "*"), std::vector<std::string>{});
    // Both folders hold an "item", so a single one shows that .Trashes was not entered.
    EXPECT_EQ(names(matcher.match(ruleAt("~/box/*"))), std::vector<std::string>{"item"});
}

TEST(RuleMatcherPatternRoot, PerApplicationCachesInOrder) {
    TempDir home;
    home.file("app/org.b.App/cache/fontconfig/x");
    home.file("app/org.a.App/cache/mesa/y");
    // The names refused for a fixed root are refused below a pattern too, so this file is not
    // among the two matches.
    home.file("app/org.a.App/cache/" + std::string(kOwnBundleIdentifierPrefix) + "own");
    home.dir("app/org.c.NoCache/data");
    const RuleMatchOutcome outcome = matcherFor(home.str()).match(ruleAt("~/app/*/cache"));
    ASSERT_EQ(outcome.kind(), RuleMatchOutcome::Kind::matches);
    ASSERT_EQ(outcome.matches().size(), 2U);
    // org.b.App was made first, so this order comes from sorting the expanded roots.
    EXPECT_EQ(outcome.matches()[0].path.text(), home / "app/org.a.App/cache/mesa");
    EXPECT_EQ(outcome.matches()[1].path.text(), home / "app/org.b.App/cache/fontconfig");

    // Roots that exist but hold nothing are, for a pattern, the same as none.
    home.dir("empty/one/cache");
    EXPECT_EQ(matcherFor(home.str()).match(ruleAt("~/empty/*/cache")), RuleMatchOutcome::rootMissing());
}

} // namespace
} // namespace sorvane
