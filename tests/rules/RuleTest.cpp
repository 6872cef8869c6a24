/*
 * Pins down how a cleaning rule behaves as data: decoding from JSON, encoding back, equality,
 * localized texts, root expansion, and which wildcard roots are accepted on macOS and Linux. The
 * JSON tests start from one small valid rule, change a copy and decode the result, alone or
 * wrapped in a rule file. Decoding checks shape and type rather than sensible values, so a depth
 * of 2 or an age of -2 gets through. The text and root tests set fields on a Rule and call its
 * lookup and expansion methods directly.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rules/PatternRootForms.hpp"
#include "rules/Rule.hpp"

namespace sorvane {
namespace {

using nlohmann::json;

// Leaves out the optional keys, so a test that adds one sees that key's effect alone. Every call
// parses a new document, which lets callers damage their copy freely.
json minimalRule() {
    return json::parse(R"({
        "id": "user.caches", "category": "userCaches", "title": "Caches", "explanation": "Rebuilt on demand.",
        "root": "~/Library/Caches", "match": {"depth": 1, "exclude": []}, "safety": "regenerable",
        "skipIfAppRunning": true, "defaultSelected": true, "requiresHelper": false
    })");
}

// json::array forces a one-element list, so the rule sits at index 0 and decoder errors can name
// it as rules[0].
json fileWith(const json& rule) {
    return json{{"version", 1}, {"rules", json::array({rule})}};
}

TEST(RuleDecoding, OptionalFieldsAbsentOrNullAlike) {
    const Rule plain = minimalRule().get<Rule>();
    EXPECT_EQ(plain.id, "user.caches");
    EXPECT_EQ(plain.category, Category::userCaches);
    EXPECT_EQ(plain.safety, SafetyLevel::regenerable);
    EXPECT_TRUE(plain.skipIfAppRunning);
    EXPECT_TRUE(plain.defaultSelected);
    EXPECT_FALSE(plain.requiresHelper);
    EXPECT_FALSE(plain.owner.has_value());
    EXPECT_FALSE(plain.localized.has_value());
    EXPECT_FALSE(plain.match.include.has_value());
    EXPECT_FALSE(plain.match.minAgeDays.has_value());

    json withNulls = minimalRule();
    // An explicit null must count as an absent key, in the rule itself and inside match. Unknown
    // names must be skipped at both levels too.
    withNulls["owner"] = nullptr;
    withNulls["localized"] = nullptr;
    withNulls["match"]["include"] = nullptr;
    withNulls["match"]["minAgeDays"] = nullptr;
    withNulls["comment"] = "unknown keys are ignored";
    withNulls["match"]["note"] = 3;
    EXPECT_EQ(withNulls.get<Rule>(), plain);
}

TEST(RuleDecoding, EveryFieldDecodes) {
    json full = minimalRule();
    full["owner"] = "com.example.App";
    // nlohmann reads a braced list of plain strings as an array, but a list of pairs that start
    // with a string as an object, as for localized below.
    full["ownerAliases"] = {"example-app", "example-app-bin"};
    full["match"]["include"] = {"*.log", ".cache"};
    full["match"]["exclude"] = {"keep"};
    full["match"]["minAgeDays"] = 30;
    full["match"]["depth"] = 2; // refused only by the validation
    full["localized"] = {{"zh-Hans", {{"title", "缓存"}, {"explanation", "按需重建。"}}}};
    const Rule rule = full.get<Rule>();
    EXPECT_EQ(rule.owner, "com.example.App");
    EXPECT_EQ(rule.ownerNames(), (std::vector<std::string>{"com.example.App", "example-app", "example-app-bin"}));
    EXPECT_EQ(rule.match.include, (std::vector<std::string>{"*.log", ".cache"}));
    EXPECT_EQ(rule.match.exclude, std::vector<std::string>{"keep"});
    EXPECT_EQ(rule.match.minAgeDays, 30);
    EXPECT_EQ(rule.match.depth, 2);
    ASSERT_TRUE(rule.localized.has_value());
    EXPECT_EQ(rule.localized->at("zh-Hans").title, "缓存");

    // Whole numbers written as decimals are integers.
    full["match"]["depth"] = 1.0;
    full["match"]["minAgeDays"] = -2e0;
    EXPECT_EQ(full.get<Rule>().match.depth, 1);
    EXPECT_EQ(full.get<Rule>().match.minAgeDays, -2);
}

TEST(RuleDecoding, EveryRequiredKeyAndTypeIsEnforced) {
    // One way to damage a valid rule. spoil edits the rule in place, what labels the case in
    // failure output, and mentions must occur in the exception text.
    struct Case {
        const char* what;
        std::function<void(json&)> spoil;
        const char* mentions; // the decoder's text names the place
    };
    // The depth 9223372036854775808 is one more than the largest signed 64-bit integer. The parser
    // keeps it as an unsigned number, so the refusal has to come from the conversion to depth, not
    // from parsing. Category names are matched exactly, which is why UserCaches fails where
    // userCaches decodes.
    const std::vector<Case> cases{
        {"missing boolean", [](json& r) { r.erase("skipIfAppRunning"); }, "skipIfAppRunning"},
        {"null boolean", [](json& r) { r["defaultSelected"] = nullptr; }, "defaultSelected"},
        {"boolean as number", [](json& r) { r["requiresHelper"] = 0; }, "requiresHelper"},
        {"boolean as text", [](json& r) { r["requiresHelper"] = "false"; }, "requiresHelper"},
        {"missing id", [](json& r) { r.erase("id"); }, "id"},
        {"id as number", [](json& r) { r["id"] = 7; }, "id"},
        {"missing title", [](json& r) { r.erase("title"); }, "title"},
        {"missing explanation", [](json& r) { r.erase("explanation"); }, "explanation"},
        {"null root", [](json& r) { r["root"] = nullptr; }, "root"},
        {"missing match", [](json& r) { r.erase("match"); }, "match"},
        {"match not an object", [](json& r) { r["match"] = json::array(); }, "match"},
        {"fractional depth", [](json& r) { r["match"]["depth"] = 1.5; }, "depth"},
        {"depth as text", [](json& r) { r["match"]["depth"] = "1"; }, "depth"},
        {"depth beyond 64 bits", [](json& r) { r["match"]["depth"] = json::parse("9223372036854775808"); },
         "depth"},
        {"missing exclude", [](json& r) { r["match"].erase("exclude"); }, "exclude"},
        {"exclude entry not text",
         [](json& r) {
             r["match"]["exclude"] = {"a", 1};
         },
         "exclude[1]"},
        {"include not a list", [](json& r) { r["match"]["include"] = "*"; }, "include"},
        {"fractional age", [](json& r) { r["match"]["minAgeDays"] = 0.5; }, "minAgeDays"},
        {"unknown category", [](json& r) { r["category"] = "Caches"; }, "category"},
        {"category in other case", [](json& r) { r["category"] = "UserCaches"; }, "category"},
        {"unknown safety", [](json& r) { r["safety"] = "safe"; }, "safety"},
        {"owner as number", [](json& r) { r["owner"] = 1; }, "owner"},
        {"aliases without an owner", [](json& r) { r["ownerAliases"] = {"app"}; }, "ownerAliases"},
        {"alias as number",
         [](json& r) {
             // An owner is set first because aliases without one are refused on their own, which
             // could hide the wrong type of the alias.
             r["owner"] = "app";
             r["ownerAliases"] = {1};
         },
         "ownerAliases[0]"},
        {"localized not an object", [](json& r) { r["localized"] = json::array(); }, "localized"},
        {"localized text without explanation",
         [](json& r) {
             r["localized"] = {{"en", {{"title", "t"}}}};
         },
         "explanation"},
        {"rule not an object", [](json& r) { r = "rule"; }, "rules[0]"},
    };
    for (const Case& c : cases) {
        json rule = minimalRule();
        c.spoil(rule);
        // Decoding goes through RuleFile rather than Rule, so a rule that is not an object at all
        // can be reported by its place, rules[0].
        try {
            (void)fileWith(rule).get<RuleFile>();
            ADD_FAILURE() << c.what << " decoded";
        } catch (const json::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
}

TEST(RuleDecoding, FileObject) {
    const json good = fileWith(minimalRule());
    EXPECT_EQ(good.get<RuleFile>().rules.size(), 1U);
    // Version 2 and an empty rule list both decode, so a caller that supports version 1 alone has
    // to compare the number itself.
    EXPECT_EQ(json::parse(R"({"version": 2, "rules": []})").get<RuleFile>().version, 2);
    for (const char* bad : {R"({"rules": []})", R"({"version": 1})", R"({"version": 1, "rules": {}})",
                            R"({"version": "1", "rules": []})", R"({"version": 1.5, "rules": []})", "[]",
                            R"({"version": null, "rules": []})"}) {
        EXPECT_THROW((void)json::parse(bad).get<RuleFile>(), json::exception) << bad;
    }
}

TEST(RuleEncoding, RoundTripsAndLeavesAbsentFieldsOut) {
    const Rule plain = minimalRule().get<Rule>();
    const json encoded = plain;
    EXPECT_FALSE(encoded.contains("owner"));
    EXPECT_FALSE(encoded.contains("localized"));
    EXPECT_FALSE(encoded["match"].contains("include"));
    EXPECT_FALSE(encoded["match"].contains("minAgeDays"));
    EXPECT_EQ(encoded.get<Rule>(), plain);

    Rule full = plain;
    full.owner = "org.example";
    full.ownerAliases = {"example"};
    // An empty include list and an age of 0 are present values. An encoder that tested for empty
    // or zero instead of presence would drop them, and the decoded file would no longer equal the
    // original.
    full.match.include = std::vector<std::string>{};
    full.match.minAgeDays = 0;
    full.localized = std::map<std::string, Rule::LocalizedText>{{"zh-Hans", {"标题", "说明"}}};
    const RuleFile file{1, {full, plain}};
    EXPECT_EQ(json(file).get<RuleFile>(), file);
}

TEST(RuleEquality, OrderOfListsCountsOrderOfLocalizedEntriesDoesNot) {
    Rule a = minimalRule().get<Rule>();
    a.match.exclude = {"x", "y"};
    Rule b = a;
    b.match.exclude = {"y", "x"};
    EXPECT_NE(a, b);

    // The same two languages in opposite order. Localized texts end up in a std::map, sorted by
    // code, so both rules hold de before en and compare equal.
    json first = minimalRule();
    first["localized"] = json::parse(
        R"({"en": {"title": "A", "explanation": "a"}, "de": {"title": "B", "explanation": "b"}})");
    json second = minimalRule();
    second["localized"] = json::parse(
        R"({"de": {"title": "B", "explanation": "b"}, "en": {"title": "A", "explanation": "a"}})");
    EXPECT_EQ(first.get<Rule>(), second.get<Rule>());

    Rule emptyMap = a;
    emptyMap.localized = std::map<std::string, Rule::LocalizedText>{};
    EXPECT_NE(emptyMap, a); // present-but-empty is not absent
    Rule withInclude = a;
    withInclude.match.include = std::vector<std::string>{};
    EXPECT_NE(withInclude, a);
}

TEST(RuleTexts, LocalizedLookupFallsBackToDefaultTexts) {
    Rule rule = minimalRule().get<Rule>();
    EXPECT_EQ(rule.localizedTitle("zh-Hans"), "Caches");

    rule.localized = std::map<std::string, Rule::LocalizedText>{};
    EXPECT_EQ(rule.localizedTitle("zh-Hans"), "Caches");

    rule.localized = std::map<std::string, Rule::LocalizedText>{{"zh-hans", {"小写", "小写说明"}}};
    EXPECT_EQ(rule.localizedTitle("zh-Hans"), "Caches"); // case-sensitive codes
    EXPECT_EQ(rule.localizedExplanation("zh-Hans"), "Rebuilt on demand.");

    rule.localized->emplace("zh-Hans", Rule::LocalizedText{"缓存", "按需重建。"});
    EXPECT_EQ(rule.localizedTitle("zh-Hans"), "缓存");
    EXPECT_EQ(rule.localizedExplanation("zh-Hans"), "按需重建。");
    EXPECT_EQ(rule.localizedTitle("en"), "Caches");

    // A code written with a decomposed accent finds the precomposed key.
    rule.localized->emplace("\xC3\xA9", Rule::LocalizedText{"accent", "e"});
    // The key is the bytes C3 A9 (U+00E9), the request is 65 CC 81 (e plus U+0301). A byte-wise
    // lookup would miss, so codes have to be compared by canonical equivalence.
    EXPECT_EQ(rule.localizedTitle("e\xCC\x81"), "accent");
}

TEST(RuleTexts, RootExpansion) {
    const auto expanded = [](const std::string& root) {
        Rule rule;
        rule.root = root;
        return rule.expandedRoot("/Users/a", 501);
    };
    EXPECT_EQ(expanded("~"), "/Users/a");
    EXPECT_EQ(expanded("~/"), "/Users/a/");
    EXPECT_EQ(expanded("~/Library"), "/Users/a/Library");
    EXPECT_EQ(expanded("/private/var/folders/{uid}/{uid}"), "/private/var/folders/501/501");
    // The tilde counts only at the start, and only alone or before a slash. So ~other/x, another
    // user's home in shell notation, and /x/~/y stay as they are.
    EXPECT_EQ(expanded("~other/x"), "~other/x");
    EXPECT_EQ(expanded("/x/~/y"), "/x/~/y");
    // The placeholder is matched exactly: upper case or a missing closing brace leaves the text
    // alone, while adjacent placeholders are each replaced.
    EXPECT_EQ(expanded("/t/{UID}/{uid"), "/t/{UID}/{uid");
    EXPECT_EQ(expanded("/{uid}{uid}"), "/501501");
    EXPECT_EQ(expanded("~/.Trash-{uid}"), "/Users/a/.Trash-501");
}

TEST(RuleTexts, RootExpansionInTheUsersOwnFolders) {
    const UserDirs folders{.desktop = "/home/a/Schreibtisch",
                           .documents = "/mnt/elsewhere/Dokumente",
                           .downloads = "/home/a/Heruntergeladen",
                           .music = {},
                           .pictures = {},
                           .publicShare = {},
                           .templates = {},
                           .videos = {}};
    const auto expanded = [&](const std::string& root) {
        Rule rule;
        rule.root = root;
        return rule.expandedRoot("/home/a", 1000, folders);
    };
    // The folder name right after ~/ is swapped for the configured path and the rest is kept:
    // ~/Downloads/{uid} gives /home/a/Heruntergeladen, followed by /1000 for the placeholder.
    EXPECT_EQ(expanded("~/Downloads"), "/home/a/Heruntergeladen");
    EXPECT_EQ(expanded("~/Downloads/{uid}"), "/home/a/Heruntergeladen/1000");
    EXPECT_EQ(expanded("~/Desktop/*"), "/home/a/Schreibtisch/*");
    EXPECT_EQ(expanded("~/Documents"), "/home/a/Documents"); // named outside the home
    EXPECT_EQ(expanded("~/Music"), "/home/a/Music");         // not named at all
    // The name must match as a whole component, so DownloadsOld is not taken for Downloads plus a
    // suffix. Without the leading tilde nothing is swapped either.
    EXPECT_EQ(expanded("~/DownloadsOld"), "/home/a/DownloadsOld");
    EXPECT_EQ(expanded("/Downloads"), "/Downloads");
    EXPECT_EQ(expanded("~"), "/home/a");
}

TEST(RuleTexts, PatternRootDetection) {
    // A star, a question mark or a bracket makes a root a pattern. The braces of {uid} and a
    // leading tilde do not, since both are replaced with plain text.
    for (const char* pattern : {"/Volumes/*/", "/a/[b]", "/a?b", "~/.mozilla/firefox/*"}) {
        EXPECT_TRUE(isPatternRoot(pattern)) << pattern;
    }
    for (const char* fixed : {"~/Library/Caches", "/a/{uid}", "~"})
        EXPECT_FALSE(isPatternRoot(fixed)) << fixed;
}

TEST(PatternRootForms, MacOSFormsAsWritten) {
    const PatternRootForms& forms = PatternRootForms::forMacOS();
    for (const char* good : {"/Volumes/*/.Trashes/{uid}", "~/Library/Application Support/Firefox/Profiles/*",
                             "/Volumes/*/a/b?", "/Volumes/*/a/[bc]"}) {
        EXPECT_TRUE(forms.accepts(good)) << good;
    }
    for (const char* bad :
         {"/Volumes/*/x", "/Volumes/*/*/x", "~/Library/Caches/*", "/media/*/*/.Trash-{uid}/files",
          "~/Library/Application Support/Firefox/Profiles/*/x"}) {
        EXPECT_FALSE(forms.accepts(bad)) << bad;
    }
}

TEST(PatternRootForms, LinuxForms) {
    const PatternRootForms& forms = PatternRootForms::forLinux();
    for (const char* good :
         {"/media/*/*/.Trash-{uid}/files", "/media/*/*/.Trash-{uid}/info", "~/.mozilla/firefox/*",
          "~/.config/mozilla/firefox/*", "~/.cache/thunderbird/*", "~/.var/app/*/cache"}) {
        EXPECT_TRUE(forms.accepts(good)) << good;
    }
    for (const char* bad : {"/media/*/*/x", "/media/*/*/x/*", "/media/*/x/y", "/Volumes/*/.Trashes/{uid}",
                            "~/.cache/*", "~/.cache/mozilla/firefox/*", "~/.var/app/*/data", "/*/x/y/z/w"}) {
        EXPECT_FALSE(forms.accepts(bad)) << bad;
    }
}

} // namespace
} // namespace sorvane
