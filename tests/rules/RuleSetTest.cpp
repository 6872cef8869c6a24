/*
 * Checks the two steps a rule goes through before use: RuleSet::load reads the JSON files of a
 * folder into one list, and RuleSet::init decides whether that list may be used with a given home.
 * Load passes duplicate ids on, and it is init that refuses them. Either step gives its result or
 * a RuleError naming the folder, file, rule or place concerned. Most checks start from a rule that
 * is valid in every field and change one thing, so that the error can come from nothing else.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "rules/RuleSet.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using nlohmann::json;
using testing::TempDir;

// Spells out a complete, acceptable rule. Callers vary the id and the root, and with the default
// root several such rules can stand in one set, as equal roots are allowed.
json ruleJson(const std::string& id, const std::string& root = "~/Caches") {
    return json{{"id", id},
                {"category", "userCaches"},
                {"title", "t"},
                {"explanation", "e"},
                {"root", root},
                {"match", {{"depth", 1}, {"exclude", json::array()}}},
                {"safety", "regenerable"},
                {"skipIfAppRunning", false},
                {"defaultSelected", false},
                {"requiresHelper", false}};
}

// The version can be set apart from the rules, so a file can be sound in all but its version.
std::string ruleFile(const std::vector<std::string>& ids, int version = 1) {
    json rules = json::array();
    for (const std::string& id : ids) rules.push_back(ruleJson(id));
    return json{{"version", version}, {"rules", rules}}.dump();
}

std::vector<std::string> idsOf(const std::vector<Rule>& rules) {
    std::vector<std::string> ids;
    for (const Rule& rule : rules) ids.push_back(rule.id);
    return ids;
}

// Goes through the same JSON conversion as ruleJson's output in a file, so rules built here have
// the form of loaded ones.
Rule rule(const std::string& id, const std::string& root = "~/Caches") {
    return ruleJson(id, root).get<Rule>();
}

TEST(RuleSetLoad, ReadsJsonFilesInNameOrder) {
    TempDir folder;
    folder.write("b.json", ruleFile({"b1", "b2"}));
    folder.write("a.json", ruleFile({"a1"}));
    // The ending is compared with its case. The text is not JSON, so reading this file would make
    // the whole load fail.
    folder.write("a.JSON", "not read");
    // A leading dot does not keep a file from being read.
    folder.write(".x.json", ruleFile({"hidden"}));
    folder.write("notes.txt", "not read");
    folder.write("B.json", ruleFile({"capital"}));
    folder.write("sub/c.json", ruleFile({"nested"})); // no descent
    const auto loaded = RuleSet::load(folder.path());
    ASSERT_TRUE(loaded) << loaded.error().description();
    // Files come in byte order: "." is 0x2E, "B" 0x42, "a" 0x61 and "b" 0x62. Within b.json the
    // rules keep their order.
    EXPECT_EQ(idsOf(*loaded), (std::vector<std::string>{"hidden", "capital", "a1", "b1", "b2"}));
}

TEST(RuleSetLoad, EmptyFolderGivesNoRules) {
    TempDir folder;
    folder.write("readme.md", "no rules here");
    // A folder without rule files is no error, and init accepts the empty list as well.
    const auto loaded = RuleSet::load(folder.path());
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->empty());
    const auto validated = RuleSet::init("/home/a", *loaded);
    ASSERT_TRUE(validated);
    EXPECT_TRUE(validated->rules.empty());
}

TEST(RuleSetLoad, FailuresNameTheFolderOrFile) {
    TempDir tmp;
    // Trouble with the folder itself is reported with its full path, trouble with a file inside it
    // with the bare file name, as "b.json" below.
    EXPECT_EQ(RuleSet::load(tmp.path() / "missing"),
              std::unexpected(RuleError::unreadable(tmp / "missing", "No such file or directory")));
    tmp.write("plain", "x");
    EXPECT_EQ(RuleSet::load(tmp.path() / "plain"),
              std::unexpected(RuleError::unreadable(tmp / "plain", "Not a directory")));

    struct Case {
        const char* what;
        std::string content;
        RuleError::Kind kind;
    };
    // The first two rows fix an order: a version 2 file is called unsupported only if it has the
    // expected shape, and without "rules" it is unreadable.
    const std::vector<Case> cases{
        {"version 2 with rules", ruleFile({"a"}, 2), RuleError::Kind::unsupportedVersion},
        {"version 2 without rules", R"({"version": 2})", RuleError::Kind::unreadable},
        {"syntax error", R"({"version": 1, "rules": [)", RuleError::Kind::unreadable},
        {"empty file", "", RuleError::Kind::unreadable},
        {"a bad rule", R"({"version": 1, "rules": [{"id": "x"}]})", RuleError::Kind::unreadable},
        {"invalid UTF-8", std::string(R"({"version": 1, "rules": [], "x": ")") + '\xff' + "\"}",
         RuleError::Kind::unreadable},
    };
    for (const Case& c : cases) {
        TempDir folder;
        // A good file that is read first. The load must still fail as a whole and not return the
        // rule "earlier".
        folder.write("a.json", ruleFile({"earlier"}));
        folder.write("b.json", c.content);
        const auto loaded = RuleSet::load(folder.path());
        ASSERT_FALSE(loaded) << c.what;
        EXPECT_EQ(loaded.error().kind, c.kind) << c.what;
        EXPECT_EQ(loaded.error().file, "b.json") << c.what;
        if (c.kind == RuleError::Kind::unsupportedVersion) {
            EXPECT_EQ(loaded.error().version, 2);
        } else {
            // The wording is left open, as part of it may come from the JSON library.
            EXPECT_FALSE(loaded.error().message.empty()) << c.what;
        }
    }

    TempDir withFolder;
    // A folder named like a rule file is picked by its name and then fails on reading, so it is
    // reported and not passed over.
    withFolder.dir("c.json");
    EXPECT_EQ(RuleSet::load(withFolder.path()),
              std::unexpected(RuleError::unreadable("c.json", "Is a directory")));
}

TEST(RuleSetLoad, UnreadableFile) {
    TempDir folder;
    // Leaves the folder open to everyone, so that just the file's own mode can stop the reading.
    ASSERT_EQ(::chmod(folder.str().c_str(), 0755), 0);
    const std::string file = folder.write("a.json", ruleFile({"a"}));
    ASSERT_EQ(::chmod(file.c_str(), 0), 0);
    if (::geteuid() == 0) {
        // Root reads it anyway; the error path is the same as for a folder named like a file.
        EXPECT_TRUE(RuleSet::load(folder.path()));
    } else {
        EXPECT_EQ(RuleSet::load(folder.path()),
                  std::unexpected(RuleError::unreadable("a.json", "Permission denied")));
    }
}

TEST(RuleSetValidation, DuplicateIdsAcrossFilesAreFoundAtTheLaterRule) {
    TempDir folder;
    folder.write("a.json", ruleFile({"one", "shared"}));
    folder.write("b.json", ruleFile({"two", "shared"}));
    const auto loaded = RuleSet::load(folder.path());
    ASSERT_TRUE(loaded);
    // All four rules are there, so load has not dropped the second "shared" on its own.
    ASSERT_EQ(loaded->size(), 4U);
    EXPECT_EQ(RuleSet::init("/home/a", *loaded), std::unexpected(RuleError::duplicateID("shared")));
}

TEST(RuleSetValidation, ChecksEachRuleInOrder) {
    // Changes one thing in an otherwise valid rule.
    const auto with = [](const std::string& id, auto change) {
        Rule r = rule(id);
        change(r);
        return r;
    };
    // Gives a function, so one row can combine a safety level with preselection. Of the three
    // levels only regenerable may be preselected.
    const auto preselected = [](SafetyLevel safety) {
        return [safety](Rule& r) {
            r.safety = safety;
            r.defaultSelected = true;
        };
    };
    const auto depth = [](std::int64_t value) { return [value](Rule& r) { r.match.depth = value; }; };
    const auto root = [](const std::string& value) { return [value](Rule& r) { r.root = value; }; };
    // The same word in two forms, é as one code point and as e with a combining accent. The bytes
    // differ, but as ids they count as equal, and the error shows the later spelling.
    const std::string precomposed = "caf\xC3\xA9";
    const std::string decomposed = "cafe\xCC\x81";

    struct Case {
        const char* what;
        std::vector<Rule> rules;
        // nullopt means that the rules are accepted.
        std::optional<RuleError> expected;
    };
    // A row may hold more than one fault to fix which is reported: in "ids come first" the second
    // rule is both a duplicate and wrongly preselected, and the duplicate wins. Where a root is
    // denied, the place is left as "", since it is checked on its own below.
    const std::vector<Case> cases{
        {"duplicate id",
         {rule("a"), rule("b", "~/Other"), rule("a", "~/Third")},
         RuleError::duplicateID("a")},
        {"canonically equal ids",
         {rule(precomposed), rule(decomposed, "~/Other")},
         RuleError::duplicateID(decomposed)},
        {"ids differ in case", {rule("a"), rule("A", "~/Other")}, std::nullopt},
        {"reviewable preselected",
         {with("r", preselected(SafetyLevel::reviewable))},
         RuleError::reviewablePreselected("r")},
        {"informational preselected",
         {with("i", preselected(SafetyLevel::informational))},
         RuleError::informationalPreselected("i")},
        {"regenerable preselected", {with("g", preselected(SafetyLevel::regenerable))}, std::nullopt},
        {"ids come first",
         {rule("i"), with("i", preselected(SafetyLevel::informational))},
         RuleError::duplicateID("i")},
        {"depth 0", {with("d", depth(0))}, RuleError::unsupportedDepth("d")},
        {"depth 2", {with("d", depth(2))}, RuleError::unsupportedDepth("d")},
        {"depth -1", {with("d", depth(-1))}, RuleError::unsupportedDepth("d")},
        {"relative root", {with("x", root("Caches"))}, RuleError::invalidRoot("x")},
        {"dot-dot root", {with("x", root("~/a/../b"))}, RuleError::invalidRoot("x")},
        {"unreviewed pattern", {with("x", root("~/.cache/*"))}, RuleError::invalidRoot("x")},
        {"volume pattern of the other platform",
         {with("x", root("/Volumes/*/.Trashes/{uid}"))},
         RuleError::invalidRoot("x")},
        {"removable-media trash", {with("x", root("/media/*/*/.Trash-{uid}/files"))}, std::nullopt},
        {"removable-media with a second glob",
         {with("x", root("/media/*/*/*/files"))},
         RuleError::invalidRoot("x")},
        {"firefox profiles", {with("x", root("~/.mozilla/firefox/*"))}, std::nullopt},
        {"denied child of the caches folder's parent",
         {with("x", root("~/.local"))},
         RuleError::rootIsDenied("x", "")},
        {"home itself offers its personal folders", {with("x", root("~"))}, RuleError::rootIsDenied("x", "")},
        {"trash folder offers its denied halves",
         {with("x", root("~/.local/share/Trash"))},
         RuleError::rootIsDenied("x", "")},
        {"caches folder itself is denied, its children are not", {with("x", root("~/.cache"))}, std::nullopt},
        {"system folder", {with("x", root("/var"))}, RuleError::rootIsDenied("x", "")},
    };
    for (const Case& c : cases) {
        const auto result = RuleSet::init("/home/a", c.rules);
        if (!c.expected) {
            EXPECT_TRUE(result) << c.what << ": " << result.error().description();
            continue;
        }
        ASSERT_FALSE(result) << c.what;
        // Kind and rule are compared one by one, because the whole error would differ in the
        // denied place.
        EXPECT_EQ(result.error().kind, c.expected->kind) << c.what << ": " << result.error().description();
        EXPECT_EQ(result.error().rule, c.expected->rule) << c.what;
        if (c.expected->kind == RuleError::Kind::rootIsDenied) {
            // Which denied child is reported is not fixed; it is one directly below the root.
            const auto denied = CanonicalPath::parse(result.error().denied);
            ASSERT_TRUE(denied) << c.what;
            const auto parent = denied->parent();
            ASSERT_TRUE(parent) << c.what;
            // For "~/.local" the root expands to /home/a/.local, and the denied place has to be a
            // direct child of that. back() picks the rule concerned, the only one in these rows.
            EXPECT_EQ(*parent, *CanonicalPath::parse(c.rules.back().expandedRoot("/home/a", ::getuid())))
                << c.what;
        }
    }
}

// A root at a protected place, inside a protected tree or inside the user's own work would offer what no
// clean-up may take; the error names the place. The user's folders count by their localised names too.
TEST(RuleSetValidation, RefusesRootsAtProtectedPlaces) {
    TempDir home;
    // The home is a real folder this time, because the localised names have to be read from this
    // file in it.
    home.write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                         "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n");
    const std::string h = home.str();
    // The second value is the place the error must name, or nullopt for an accepted root. It is
    // the top of the protected tree, not the root itself: /usr/share/doc is refused for /usr.
    // Documents stays protected although the file names Dokumente instead, and the downloads
    // folder is open under both names.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"/etc", "/etc"},
        {"/usr/share/doc", "/usr"},
        {"/var/lib/app", "/var/lib"},
        {"/home", "/home"},
        {"~/.ssh", h + "/.ssh"},
        {"~/.gnupg/private-keys-v1.d", h + "/.gnupg"},
        {"~/Documents", h + "/Documents"},
        {"~/Pictures/Holiday", h + "/Pictures"},
        {"~/Dokumente", h + "/Dokumente"},
        {"~/Dokumente/Alt", h + "/Dokumente"},
        {"~/Downloads", std::nullopt},
        {"~/Herunterladen", std::nullopt},
        {"~/.local/share/Trash/files", std::nullopt},
        {"/var/cache", std::nullopt},
    };
    for (const auto& [root, denied] : cases) {
        const auto result = RuleSet::init(h, {rule("x", root)});
        if (!denied) {
            EXPECT_TRUE(result) << root << ": " << result.error().description();
            continue;
        }
        // Here the place is fixed, so the whole error can be compared, unlike in the table of the
        // test before.
        EXPECT_EQ(result, std::unexpected(RuleError::rootIsDenied("x", *denied))) << root;
    }
    // A pattern root may not climb out of the reviewed place it names.
    EXPECT_EQ(RuleSet::init(h, {rule("p", "/media/*/*/../../etc")}), std::unexpected(RuleError::invalidRoot("p")));
}

TEST(RuleSetValidation, RefusesAHomeThatIsNoAbsolutePath) {
    // An empty, a relative and a dot-dot home. The rule itself is fine, so the error carries the
    // home in place of a rule id.
    for (const char* home : {"", "home/a", "/home/../a"}) {
        EXPECT_EQ(RuleSet::init(home, {rule("a")}), std::unexpected(RuleError::invalidRoot(home))) << home;
    }
}

TEST(RuleSetValidation, MacOSConventions) {
    Rule library = rule("lib", "~/Library");
    // The platform is passed in, so the macOS rules can be checked on another system. Which child
    // of Library is denied is left open; only the prefix is compared.
    const auto refused = RuleSet::init("/Users/a", {library}, PathPlatform::macOS);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, RuleError::Kind::rootIsDenied);
    EXPECT_TRUE(refused.error().denied.starts_with("/Users/a/Library/")) << refused.error().denied;

    EXPECT_TRUE(RuleSet::init("/Users/a", {rule("caches", "~/Library/Caches")}, PathPlatform::macOS));
    // The pattern that the default platform refuses in the table above is accepted here.
    EXPECT_TRUE(RuleSet::init("/Users/a", {rule("v", "/Volumes/*/.Trashes/{uid}")}, PathPlatform::macOS));
    // The volume pattern holds only in its full form, and a glob below the caches folder is
    // refused as it is on the default platform.
    for (const char* bad : {"/Volumes/*/x", "/Volumes/*/*/x", "~/Library/Caches/*"}) {
        EXPECT_EQ(RuleSet::init("/Users/a", {rule("p", bad)}, PathPlatform::macOS),
                  std::unexpected(RuleError::invalidRoot("p")))
            << bad;
    }
}

TEST(RuleSetValidation, NestedRootsMustBeLeftOutByTheOuterRule) {
    // A rule offers the direct children of its root, so "outer" would offer Example as one item
    // while "inner" offers what is in it.
    const Rule outer = rule("outer", "~/.cache");
    const Rule inner = rule("inner", "~/.cache/Example");
    EXPECT_EQ(RuleSet::init("/home/a", {outer, inner}),
              std::unexpected(RuleError::nestedRootNotExcluded("outer", "inner")));
    // Reported with the outer rule first, whatever the order of the two.
    EXPECT_EQ(RuleSet::init("/home/a", {inner, outer}),
              std::unexpected(RuleError::nestedRootNotExcluded("outer", "inner")));

    Rule excluding = outer;
    // Names are compared without regard to case, so "example" leaves out the folder Example.
    excluding.match.exclude = {"example"};
    EXPECT_TRUE(RuleSet::init("/home/a", {excluding, inner}));

    Rule including = outer;
    // An include list that does not name Example leaves it out just as well.
    including.match.include = std::vector<std::string>{"pip", "go-build"};
    EXPECT_TRUE(RuleSet::init("/home/a", {including, inner}));

    // Only a root directly below the outer one counts. This one is two levels down, and the next
    // is the same root, so both pass.
    EXPECT_TRUE(RuleSet::init("/home/a", {outer, rule("deep", "~/.cache/a/b")}));
    EXPECT_TRUE(RuleSet::init("/home/a", {outer, rule("same", "~/.cache")}));

    // The inner rule may be a pattern: it is compared as written.
    EXPECT_EQ(RuleSet::init("/home/a", {rule("mozilla", "~/.mozilla/firefox"),
                                        rule("profiles", "~/.mozilla/firefox/*")}),
              std::unexpected(RuleError::nestedRootNotExcluded("mozilla", "profiles")));
}

TEST(RuleSetValidation, KeepsTheListUnchanged) {
    // Deliberately not in order of id or root, so that any sorting would show.
    const std::vector<Rule> rules{rule("b", "~/B"), rule("a", "~/A"), rule("p", "~/.var/app/*/cache")};
    const auto validated = RuleSet::init("/home/a", rules);
    ASSERT_TRUE(validated);
    EXPECT_EQ(validated->rules, rules);

    // The pattern root is skipped, and the other two come in rule order with "~" replaced by the
    // home.
    const auto roots = validated->fixedRoots("/home/a");
    ASSERT_EQ(roots.size(), 2U);
    EXPECT_EQ(roots[0].text(), "/home/a/B");
    EXPECT_EQ(roots[1].text(), "/home/a/A");
    // Built directly and not by init, so a relative root gets this far; it is left out and causes
    // no error.
    EXPECT_TRUE(RuleSet{{rule("r", "relative")}}.fixedRoots("/home/a").empty());
}

} // namespace
} // namespace sorvane
