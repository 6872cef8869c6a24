/*
 * Checks which junk items count as chosen for cleaning, how their bytes add up and which groups
 * are listed. The choice is stored in reverse, as sets of rule ids and item ids that are switched
 * off, so empty sets select everything that is free. Most tests share the groups built by
 * report(), whose sizes make each sum easy to tell apart. No disk is touched: the paths are only
 * names.
 */
#include <gtest/gtest.h>
#include <string>
#include <unordered_set>
#include <vector>

#include "scanning/JunkListing.hpp"
#include "scanning/JunkSelection.hpp"

namespace sorvane {
namespace {

using Ids = std::unordered_set<std::string>;

// Sets just the fields that these tests depend on; the others keep their defaults.
Rule rule(std::string id, SafetyLevel safety = SafetyLevel::regenerable, bool defaultSelected = true) {
    Rule r;
    r.id = std::move(id);
    r.safety = safety;
    r.defaultSelected = defaultSelected;
    return r;
}

// The path must parse, as the result is unwrapped without a check. Passing inUseBy marks the item
// as held by that application.
JunkItem item(const std::string& path, std::int64_t size, std::optional<std::string> inUseBy = std::nullopt) {
    return {CanonicalPath::parse(path).value(), ByteCount{size}, std::move(inUseBy)};
}

// Joins rule id and item id, as in "caches:/h/.cache/a", so one comparison covers the items, their
// rules and their order.
std::vector<std::string> ids(const std::vector<JunkSelection::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& entry : entries) out.push_back(entry.rule.id + ":" + entry.item.id());
    return out;
}

// Three groups: a default-selected cache, a reviewable group off by default and an informational one.
std::vector<JunkGroup> report() {
    return {
        {rule("caches"),
         {item("/h/.cache/a", 300), item("/h/.cache/B", 200), item("/h/.cache/app", 100, "app")}},
        {rule("downloads", SafetyLevel::reviewable, false), {item("/h/Downloads/x.iso", 1000)}},
        {rule("logs", SafetyLevel::informational), {item("/h/logs/l", 7)}},
    };
}

TEST(JunkSelection, EmptyReport) {
    EXPECT_TRUE(JunkSelection::initiallyDeselected({}).empty());
    EXPECT_TRUE(JunkSelection::selectedItems({}, {}, {}).empty());
    EXPECT_EQ(JunkSelection::selectedBytes({}, {}, {}), ByteCount::zero);
    EXPECT_EQ(JunkSelection::regenerableBytes({}), ByteCount::zero);
}

TEST(JunkSelection, SelectedItemsFollowRulesItemsAndUse) {
    const auto groups = report();
    // Only defaultSelected decides: "logs" is informational but starts selected, while "downloads"
    // has it off.
    EXPECT_EQ(JunkSelection::initiallyDeselected(groups), Ids{"downloads"});

    struct Case {
        const char* name;
        Ids rules;
        Ids items;
        std::vector<std::string> expected;
        std::int64_t bytes;
    };
    // Free items add up to 300 + 200 + 1000 + 7 = 1507; the held one of 100 is never part of a
    // sum. Without downloads 507 remain, and without "a" as well 207. Ids that differ only in
    // letter case switch nothing off.
    const std::vector<Case> cases{
        {"nothing switched off: every free item, in report order",
         {},
         {},
         {"caches:/h/.cache/a", "caches:/h/.cache/B", "downloads:/h/Downloads/x.iso", "logs:/h/logs/l"},
         1507},
        {"the initial choice",
         {"downloads"},
         {},
         {"caches:/h/.cache/a", "caches:/h/.cache/B", "logs:/h/logs/l"},
         507},
        {"an item switched off",
         {"downloads"},
         {"/h/.cache/a"},
         {"caches:/h/.cache/B", "logs:/h/logs/l"},
         207},
        {"ids compare in their own letter case",
         {"Downloads"},
         {"/h/.cache/b", "/H/.cache/a"},
         {"caches:/h/.cache/a", "caches:/h/.cache/B", "downloads:/h/Downloads/x.iso", "logs:/h/logs/l"},
         1507},
        {"an in-use item stays out even when nothing is switched off",
         {"caches", "logs"},
         {},
         {"downloads:/h/Downloads/x.iso"},
         1000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(JunkSelection::selectedItems(groups, c.rules, c.items)), c.expected) << c.name;
        EXPECT_EQ(JunkSelection::selectedBytes(groups, c.rules, c.items), ByteCount{c.bytes}) << c.name;
    }
    // The text ids above would not notice a changed field, so whole rules and items are compared
    // here.
    const auto entries = JunkSelection::selectedItems(groups, {}, {});
    EXPECT_EQ(entries.front().rule, groups[0].rule);
    EXPECT_EQ(entries.front().item, groups[0].items[0]);
}

TEST(JunkSelection, ItemAndGroupTests) {
    const auto groups = report();
    EXPECT_TRUE(JunkSelection::isGroupSelected(groups[0], {"downloads"}));
    EXPECT_FALSE(JunkSelection::isGroupSelected(groups[1], {"downloads"}));
    EXPECT_TRUE(JunkSelection::isItemSelected(groups[0].items[0], {"/h/.cache/B"}));
    EXPECT_FALSE(JunkSelection::isItemSelected(groups[0].items[1], {"/h/.cache/B"}));
    // Not selected although nothing is switched off, because the item is in use.
    EXPECT_FALSE(JunkSelection::isItemSelected(groups[0].items[2], {}));
}

TEST(JunkSelection, RegenerableBytesIgnoreSelectionAndHeldItems) {
    auto groups = report();
    groups.push_back({rule("more"), {item("/h/m", 5)}});
    // The held item (100) is not available; the reviewable and informational groups never count.
    EXPECT_EQ(JunkSelection::regenerableBytes(groups), ByteCount{505});
    EXPECT_EQ(groups[0].availableBytes(), ByteCount{500});
}

TEST(JunkListing, VisibleGroupsAndUnreadable) {
    // A group shows if it has bytes to list or could not be read. "zeros" and "empty" have
    // neither, so they are hidden.
    const std::vector<JunkGroup> groups{
        {rule("a"), {item("/a/1", 0), item("/a/2", 3)}},
        {rule("unreadable"), {}, true},
        {rule("zeros"), {item("/z/1", 0)}},
        {rule("empty"), {}},
    };
    std::vector<std::string> visible;
    for (const auto& group : JunkListing::visibleGroups(groups)) visible.push_back(group.id());
    EXPECT_EQ(visible, (std::vector<std::string>{"a", "unreadable"}));
    EXPECT_TRUE(JunkListing::hasUnreadable(groups));
    // Neither of these two groups has the flag; having no bytes does not make a group unreadable.
    EXPECT_FALSE(JunkListing::hasUnreadable({groups[0], groups[2]}));
}

// The headline is what the rows add up to: every listed group counts whatever its safety (the Trash's
// row is one to review), and held items count in no row.
TEST(JunkListing, ListedBytesAreTheSumOfTheRows) {
    auto groups = report();
    ByteCount rows = ByteCount::zero;
    for (const auto& group : JunkListing::visibleGroups(groups)) rows += group.availableBytes();
    // The rows are 500 for the caches, 1000 for downloads and 7 for logs, so 1507 in all, against
    // 500 that are regenerable.
    EXPECT_EQ(JunkListing::listedBytes(groups), rows);
    EXPECT_GT(JunkListing::listedBytes(groups), JunkSelection::regenerableBytes(groups));
    EXPECT_EQ(JunkListing::listedBytes({}), ByteCount::zero);
}

} // namespace
} // namespace sorvane
