/*
 * Checks how selected junk entries become cleanup items, each carrying a path, a root, a size and
 * a mode. Most tests pass hand-built rules and made-up paths straight to the static planner
 * functions and compare the returned values. The last test uses real files instead and hands the
 * planned items to an executor, because the root worked out by the planner decides what the
 * executor agrees to remove. A wrong root therefore shows up either as a wrong string here or as a
 * skipped item there.
 */
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "cleanup/CleanupExecutor.hpp"
#include "cleanup/CleanupPlanner.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Mode = CleanupItem::Mode;
using Entry = JunkSelection::Entry;

// A fixed home lets the expected expansions of "~" be written out as literals.
const std::string kHome = "/home/ana";

// The defaults describe a regenerable user cache, which is planned as delete_ when both trash
// flags are false. Tests about roots or owners can therefore pass only a root.
Rule rule(std::string root, Category category = Category::userCaches,
          SafetyLevel safety = SafetyLevel::regenerable) {
    Rule made;
    made.id = "rule";
    made.root = std::move(root);
    made.category = category;
    made.safety = safety;
    return made;
}

// The path has to parse, since value() throws otherwise. Give entries distinct sizes when a test
// must tell them apart.
Entry entry(const Rule& owner, const std::string& path, std::int64_t size = 1) {
    return {owner, {CanonicalPath::parse(path).value(), ByteCount{size}, std::nullopt}};
}

// The rows follow the order of precedence. A rule that needs the helper wins over everything, then
// the trash category is deleted even with both flags on, because trashing it again would free
// nothing. After that either flag, or any safety level other than regenerable, leads to trash, and
// only what remains is deleted.
TEST(CleanupPlanner, ChoosesEachItemsModeByTheFirstRuleThatApplies) {
    auto helperRule = rule("/var/cache", Category::systemCaches);
    helperRule.requiresHelper = true;
    const auto trashRule = rule("~/.local/share/Trash/files", Category::trash, SafetyLevel::reviewable);
    const auto regenerable = rule("~/.cache");
    const auto reviewable = rule("~/Downloads", Category::downloads, SafetyLevel::reviewable);
    const auto informational = rule("~/.xsession-errors", Category::userLogs, SafetyLevel::informational);

    const struct {
        const Rule* rule;
        bool trashFirst;
        bool alwaysTrash;
        Mode expected;
    } cases[] = {
        {&helperRule, true, true, Mode::helper},     {&trashRule, true, true, Mode::delete_},
        {&regenerable, false, false, Mode::delete_}, {&regenerable, true, false, Mode::trash},
        {&regenerable, false, true, Mode::trash},    {&reviewable, false, false, Mode::trash},
        {&informational, false, false, Mode::trash},
    };
    for (const auto& c : cases) {
        // The same path serves every row, although it lies outside most of the rule roots. The
        // mode comes from the rule and the flags, not from where the item is.
        const auto items = CleanupPlanner::junkItems({entry(*c.rule, "/var/cache/x")}, kHome, {},
                                                     c.trashFirst, c.alwaysTrash, {});
        ASSERT_EQ(items.size(), 1U);
        EXPECT_EQ(items[0].mode, c.expected) << c.rule->root << " " << c.trashFirst << c.alwaysTrash;
    }
    EXPECT_TRUE(CleanupPlanner::junkItems({}, kHome, {}, false, false, {}).empty());
}

TEST(CleanupPlanner, LeavesOutItemsOfRunningOwnersOnlyWhenTheRuleAsks) {
    auto owned = rule("~/.cache");
    owned.skipIfAppRunning = true;
    // The mixed case is deliberate: the running set holds the lower-case form, so the owner must
    // match without regard to case.
    owned.owner = "Org.Example.Editor";
    // Same owner, also running, but without the flag the item has to stay in the plan.
    auto unflagged = owned;
    unflagged.skipIfAppRunning = false;
    // With no owner set here, the match has to come from the item's own file name.
    auto byName = rule("~/.cache");
    byName.skipIfAppRunning = true;
    const std::unordered_set<std::string> running{"org.example.editor"};

    // The third and fourth entries match the running id exactly or followed by a dot. The fifth
    // merely starts with the same letters, so "org.example.editors" counts as another application
    // and is kept.
    const std::vector<Entry> entries{
        entry(owned, "/home/ana/.cache/anything", 1),
        entry(unflagged, "/home/ana/.cache/anything-else", 2),
        entry(byName, "/home/ana/.cache/org.example.editor", 3),
        entry(byName, "/home/ana/.cache/org.example.editor.helper", 4),
        entry(byName, "/home/ana/.cache/org.example.editors", 5),
    };
    const auto items = CleanupPlanner::junkItems(entries, kHome, {}, false, false, running);
    const std::vector<CleanupItem> expected{
        {"/home/ana/.cache/anything-else", "/home/ana/.cache", ByteCount{2}, Mode::delete_},
        {"/home/ana/.cache/org.example.editors", "/home/ana/.cache", ByteCount{5}, Mode::delete_},
    };
    EXPECT_EQ(items, expected);
    // With nothing running the answer is false, even though both the file name and the owner would
    // match.
    EXPECT_FALSE(
        CleanupPlanner::ownerRunning(CanonicalPath::parse("/x/org.example.editor").value(), owned, {}));
}

TEST(CleanupPlanner, RootsAreTheExpandedRuleRootOrTheItemsFolderAPatternMatches) {
    const std::string uid = std::to_string(::getuid());
    const auto at = [](const char* path) { return CanonicalPath::parse(path).value(); };
    const struct {
        const char* root;
        const char* item;
        std::string expected;
    } cases[] = {
        {"~/.cache", "/home/ana/.cache/thumbnails", "/home/ana/.cache"},
        {"~", "/home/ana/.xsession-errors", "/home/ana"},
        {"/tmp/app-{uid}", "/tmp/app-0/socket", "/tmp/app-" + uid},
        {"~/.mozilla/firefox/*/cache2", "/home/ana/.mozilla/firefox/ab.default/cache2/entry",
         "/home/ana/.mozilla/firefox/ab.default/cache2"},
        // "*" spans "/" as well.
        {"~/.config/*", "/home/ana/.config/app/sub/deep/Cache", "/home/ana/.config/app/sub/deep"},
        {"~/.config/*/Cache", "/home/ana/.local/other/item", "/home/ana/.config/*/Cache"},
        {"/var/log/[ab]*", "/var/log/alpha/x", "/var/log/alpha"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanupPlanner::itemRoot(at(c.item), rule(c.root), kHome, {}), c.expected) << c.root;

    // The scan's localised Downloads folder is the item's root too.
    const UserDirs german{.desktop = {},
                          .documents = {},
                          .downloads = kHome + "/Heruntergeladen",
                          .music = {},
                          .pictures = {},
                          .publicShare = {},
                          .templates = {},
                          .videos = {}};
    // The rule still says "~/Downloads". Plain expansion would give /home/ana/Downloads, which
    // does not contain this item.
    EXPECT_EQ(
        CleanupPlanner::itemRoot(at("/home/ana/Heruntergeladen/a.iso"), rule("~/Downloads"), kHome, german),
        kHome + "/Heruntergeladen");
}

TEST(CleanupPlanner, AnItemOutsideItsPatternRootIsNotAllowedByTheExecutor) {
    testing::TempDir tmp;
    const std::string home = tmp.dir("home");
    const std::string inside = tmp.file("home/.config/app/Cache/entry", 1);
    // This path also ends in app/Cache/entry, but it sits under .local/state, so no folder above
    // it matches the pattern.
    const std::string outside = tmp.file("home/.local/state/app/Cache/entry", 1);
    const auto pattern = rule("~/.config/*/Cache");

    const auto items = CleanupPlanner::junkItems({entry(pattern, inside), entry(pattern, outside)}, home, {},
                                                 false, false, {});
    // The planner drops neither item; refusing the second one is left to the executor.
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[1].root, home + "/.config/*/Cache");
    // Both items are planned as delete_, because the rule is regenerable and both trash flags are
    // false. The executor gets the same home that the planner expanded "~" with.
    const auto result = CleanupExecutor{home, nullptr, nullptr, false, {}}.run(items, [] { return false; });
    EXPECT_EQ(result.removedItems, 1);
    EXPECT_EQ(result.skipped, (std::vector<CleanupResult::Skip>{{outside, "not-allowed"}}));
    // The counts alone would not prove which file went, so the disk is checked as well.
    EXPECT_FALSE(std::filesystem::exists(inside));
    EXPECT_TRUE(std::filesystem::exists(outside));
}

} // namespace
} // namespace sorvane
