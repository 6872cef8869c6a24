/*
 * Checks the shipped rule files, first as data and then by what they would take. Both platform
 * sets are decoded, validated and loaded through RuleSet; the Linux set is then matched by
 * RuleMatcher against temporary homes laid out with caches, browser profiles and downloads, and
 * the resulting paths are compared with the expected ones. The last tests cover how RuleBundle
 * finds the rules and what RuleSet reports when loading fails. The rule files are located through
 * the SORVANE_SOURCE_DIR environment variable, and the tests rely on the Linux set being the first
 * entry of shippedSets.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "rules/RuleBundle.hpp"
#include "rules/RuleMatcher.hpp"
#include "rules/RuleSet.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// The unset variable has to be caught here, as fs::path may not be built from a null pointer. An
// empty result makes the tests that assert on it stop at once; otherwise the folders would be
// looked up relative to the current directory.
fs::path sourceDir() {
    const char* dir = std::getenv("SORVANE_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// One shipped folder of rule files with what it is checked against: platform selects the
// validation rules, and uncovered lists the categories that must have no rule in it.
struct ShippedSet {
    const char* name;
    fs::path folder;
    PathPlatform platform;
    std::set<Category> uncovered; // categories this layout has no safe place for
};

std::vector<ShippedSet> shippedSets() {
    // The package manager's caches are protected from deletion, and the helper may only remove direct
    // children of /var/cache, so Linux has no system-cache rule.
    return {{"Linux",
             sourceDir() / "resources/SorvaneKit_Rules.bundle/rules",
             PathPlatform::gnuLinux,
             {Category::systemCaches}},
            {"macOS", sourceDir() / "resources/rules-macos", PathPlatform::macOS, {}}};
}

// Every problem of every file and rule, so one run shows all that a change broke.
std::vector<std::string> problemsOf(const ShippedSet& set, const std::string& home) {
    std::vector<std::string> problems;
    std::vector<Rule> all;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(set.folder)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (files.empty()) problems.push_back("no rule files in " + set.folder.string());

    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        RuleFile decoded;
        try {
            decoded = nlohmann::json::parse(testing::readFile(file)).get<RuleFile>();
        } catch (const nlohmann::json::exception& error) {
            // A file that does not decode is noted and skipped. Its rules are then missing from
            // all, so complaints about uncovered categories can follow from this one problem.
            problems.push_back(name + ": " + error.what());
            continue;
        }
        if (decoded.version != 1) problems.push_back(name + ": version " + std::to_string(decoded.version));
        for (const Rule& rule : decoded.rules) {
            const std::string where = name + " " + rule.id + ": ";
            // Each rule is validated in a set of its own so that the error can name the file and
            // the rule. A conflict between two rules cannot show up this way; the check of the
            // whole set below is there for that.
            if (auto alone = RuleSet::init(home, {rule}, set.platform); !alone) {
                problems.push_back(where + alone.error().description());
            }
            if (rule.title.empty() || rule.explanation.empty())
                problems.push_back(where + "empty default text");
            // contains is tested before at, which throws on a missing key, so a rule without
            // zh-Hans texts is reported instead of ending the run.
            const bool translated = rule.localized && rule.localized->contains("zh-Hans") &&
                                    !rule.localized->at("zh-Hans").title.empty() &&
                                    !rule.localized->at("zh-Hans").explanation.empty();
            if (!translated) problems.push_back(where + "no zh-Hans texts");
            if (rule.requiresHelper && rule.category != Category::systemCaches &&
                rule.category != Category::systemLogs) {
                problems.push_back(where + "only system caches and logs go through the helper");
            }
            if (rule.category == Category::privacy && !rule.owner)
                problems.push_back(where + "privacy rule without owner");
            // A rule with problems is still added, otherwise the coverage and count checks could
            // complain about it a second time.
            all.push_back(rule);
        }
    }

    std::set<Category> covered;
    for (const Rule& rule : all) covered.insert(rule.category);
    for (const Category category : allCases<Category>()) {
        // The two sets must be complements, so equal answers are a problem. Linux system caches
        // have no rule and are listed as uncovered, which is fine. With a rule, both sides would
        // be true: an unexpected rule. A category found in neither set gives false on both sides:
        // a missing rule.
        if (covered.contains(category) == set.uncovered.contains(category)) {
            problems.push_back(
                std::string(covered.contains(category) ? "unexpected rule for " : "no rule for ") +
                std::string(toRaw(category)));
        }
    }
    if (auto whole = RuleSet::init(home, all, set.platform); !whole) {
        problems.push_back("whole set: " + whole.error().description());
    }
    // Goes through load itself and compares the number of rules with the count decoded above, so a
    // file or rule that load drops without an error shows up.
    if (auto loaded = RuleSet::load(set.folder); !loaded) {
        problems.push_back("load: " + loaded.error().description());
    } else if (loaded->size() != all.size()) {
        problems.push_back("load returned " + std::to_string(loaded->size()) + " rules");
    }
    return problems;
}

TEST(ShippedRules, BothSetsLoadAndValidate) {
    ASSERT_FALSE(sourceDir().empty()) << "SORVANE_SOURCE_DIR is not set";
    TempDir home;
    for (const ShippedSet& set : shippedSets()) {
        const auto problems = problemsOf(set, home.str());
        std::string report;
        for (const std::string& problem : problems) report += "\n  " + problem;
        // An expectation rather than an assertion, so a broken Linux set does not keep the macOS
        // set from being checked.
        EXPECT_TRUE(problems.empty()) << set.name << " rules:" << report;
    }
}

// Which rules of the Linux set take what from a home laid out like a desktop user's.
TEST(ShippedRules, LinuxSetOverAFixtureHome) {
    ASSERT_FALSE(sourceDir().empty()) << "SORVANE_SOURCE_DIR is not set";
    const auto rules = RuleSet::load(shippedSets()[0].folder);
    ASSERT_TRUE(rules) << rules.error().description();

    TempDir home;
    // Files that must stay are placed next to ones that are taken: Bookmarks beside History, the
    // current Xorg.0.log beside its .old copy, settings.xml beside the Maven repository, an app's
    // data beside its cache.
    for (const char* file : {".cache/fontconfig/a",
                             ".cache/thumbnails/normal/b.png",
                             ".cache/pip/http/c",
                             ".cache/go-build/d",
                             ".cache/Sorvane/own",
                             ".cache/thunderbird/x.default/cache2/e",
                             ".cache/evolution/mail/f",
                             ".cache/mozilla/firefox/p.default-esr/cache2/g",
                             ".cache/google-chrome/Default/Cache/h",
                             ".var/app/org.example.App/cache/mesa/i",
                             ".var/app/org.example.App/data/keep",
                             ".local/share/xorg/Xorg.0.log",
                             ".local/share/xorg/Xorg.0.log.old",
                             ".local/share/Trash/files/trashed.txt",
                             ".local/share/Trash/info/trashed.txt.trashinfo",
                             ".local/share/Trash/directorysizes",
                             ".npm/_cacache/j",
                             ".npm/.npmrc-like",
                             ".cargo/registry/cache/k",
                             ".cargo/registry/index/l",
                             ".gradle/caches/m",
                             ".gradle/gradle.properties",
                             ".m2/repository/n",
                             ".m2/settings.xml",
                             ".config/Code/Cache/o",
                             ".config/Code/User/settings.json",
                             ".mozilla/firefox/p.default-esr/cookies.sqlite",
                             ".mozilla/firefox/p.default-esr/places.sqlite",
                             ".mozilla/firefox/p.default-esr/formhistory.sqlite",
                             ".config/google-chrome/Default/History",
                             ".config/google-chrome/Default/Bookmarks",
                             ".config/google-chrome/Default/Network/Cookies",
                             "Downloads/recent.iso"}) {
        home.file(file, 1);
    }

    const RuleMatcher matcher(std::make_shared<RealFileSystem>(), home.str(), 4'000'000'000.0);
    std::map<std::string, std::vector<std::string>> takenBy; // home-relative path → rule ids
    for (const Rule& rule : *rules) {
        // Rules of the system folders and of mounted media would read the real machine.
        if (!rule.root.starts_with("~")) continue;
        for (const RuleMatch& match : matcher.match(rule).matches()) {
            // Cuts off the home and the slash after it: with home /tmp/h, which has 6 characters,
            // /tmp/h/.cache/pip is cut at 7 and gives .cache/pip. Ids are added in rule order, so
            // the list for a path taken twice depends on the order of the loaded set.
            takenBy[match.path.text().substr(home.str().size() + 1)].push_back(rule.id);
        }
    }
    // user.caches offers top-level folders of ~/.cache but leaves pip, go-build and thunderbird to
    // the rules made for them. Chrome's cache appears twice, as the whole folder and as
    // Default/Cache inside it. .cache/Sorvane is in the fixture and must not appear.
    const std::map<std::string, std::vector<std::string>> expected{
        {".cache/fontconfig", {"user.caches"}},
        {".cache/thumbnails", {"user.caches"}},
        // Firefox's cache is one folder on both pages, measured and removed the same way.
        {".cache/mozilla", {"user.caches", "privacy.firefox.cache"}},
        {".cache/google-chrome", {"user.caches"}},
        {".cache/pip", {"developer.tool.caches"}},
        {".cache/go-build", {"developer.tool.caches"}},
        {".cache/thunderbird/x.default/cache2", {"mail.thunderbird.cache"}},
        {".cache/evolution/mail", {"mail.evolution.cache"}},
        {".cache/google-chrome/Default/Cache", {"privacy.chrome.cache"}},
        {".var/app/org.example.App/cache/mesa", {"container.flatpak.caches"}},
        {".local/share/xorg/Xorg.0.log.old", {"user.logs.xorg"}},
        {".local/share/Trash/files/trashed.txt", {"trash.home"}},
        {".local/share/Trash/info/trashed.txt.trashinfo", {"trash.home.info"}},
        {".npm/_cacache", {"developer.npm"}},
        {".cargo/registry/cache", {"developer.cargo.registry"}},
        {".gradle/caches", {"developer.gradle"}},
        {".m2/repository", {"developer.maven"}},
        {".config/Code/Cache", {"developer.vscode.caches"}},
        {".mozilla/firefox/p.default-esr/cookies.sqlite", {"privacy.firefox.cookies"}},
        {".mozilla/firefox/p.default-esr/formhistory.sqlite", {"privacy.firefox.history"}},
        {".config/google-chrome/Default/History", {"privacy.chrome.history"}},
        {".config/google-chrome/Default/Network/Cookies", {"privacy.chrome.cookies"}},
        {"Downloads/recent.iso", {"downloads.old"}},
    };
    EXPECT_EQ(takenBy, expected);
}

// The profiles as today's browsers write them: Firefox ESR in the XDG folder beside an older profile in
// ~/.mozilla, Chromium's cookies in the profile itself, the Flatpak and Snap sandboxes' own homes, and a
// Chrome profile that is a link to the user's documents, which no rule may offer.
TEST(ShippedRules, BrowserLayoutsOfToday) {
    ASSERT_FALSE(sourceDir().empty()) << "SORVANE_SOURCE_DIR is not set";
    const auto rules = RuleSet::load(shippedSets()[0].folder);
    ASSERT_TRUE(rules) << rules.error().description();

    TempDir home;
    for (const char* file : {".config/mozilla/firefox/profiles.ini",
                             ".config/mozilla/firefox/k3x9q2.default-esr/cookies.sqlite",
                             ".config/mozilla/firefox/k3x9q2.default-esr/cookies.sqlite-wal",
                             ".config/mozilla/firefox/k3x9q2.default-esr/formhistory.sqlite",
                             ".config/mozilla/firefox/k3x9q2.default-esr/places.sqlite",
                             ".config/mozilla/firefox/k3x9q2.default-esr/sessionstore-backups/recovery.jsonlz4",
                             ".mozilla/firefox/old.default/cookies.sqlite",
                             ".config/chromium/Default/Cookies",
                             ".config/chromium/Default/Cookies-journal",
                             ".config/chromium/Default/History",
                             ".config/chromium/Default/Bookmarks",
                             ".config/chromium/Default/Preferences",
                             ".config/chromium/Default/Network/TransportSecurity",
                             ".var/app/org.mozilla.firefox/.mozilla/firefox/f1.default-release/cookies.sqlite",
                             ".var/app/org.mozilla.firefox/cache/mozilla/firefox/f1.default-release/cache2/a",
                             ".var/app/org.chromium.Chromium/config/chromium/Default/Network/Cookies",
                             ".var/app/com.google.Chrome/config/google-chrome/Default/History",
                             "snap/firefox/common/.mozilla/firefox/s1.default/formhistory.sqlite",
                             "snap/firefox/common/.cache/mozilla/firefox/s1.default/cache2/c",
                             "snap/firefox/common/.cache/fontconfig/d",
                             "snap/chromium/common/chromium/Default/Cookies",
                             "snap/chromium/common/.cache/chromium/Default/Cache/b",
                             "Documents/History",
                             "Documents/Cookies",
                             "Documents/taxes.ods"}) {
        home.file(file, 1);
    }
    // create_symlink does not create missing parents, and no fixture file lies in this folder, so
    // it is made first.
    fs::create_directories(home / ".config/google-chrome");
    // Documents holds a file named History, which privacy.chrome.history takes when it lies in a
    // profile. If the link were followed, the user's own document would be offered for removal.
    fs::create_symlink(home / "Documents", home / ".config/google-chrome/Default");
    // A Firefox profile linked out of its folder is not a profile of this browser either.
    fs::create_symlink(home / "Documents", home / ".config/mozilla/firefox/linked.default");

    const RuleMatcher matcher(std::make_shared<RealFileSystem>(), home.str(), 4'000'000'000.0);
    std::map<std::string, std::vector<std::string>> takenBy;
    for (const Rule& rule : *rules) {
        // Other categories are left out, because general cache rules could take some of these
        // paths as well and would blur the picture.
        if (rule.category != Category::privacy) continue;
        for (const RuleMatch& match : matcher.match(rule).matches())
            takenBy[match.path.text().substr(home.str().size() + 1)].push_back(rule.id);
    }
    // SQLite keeps side files next to a database, ending in -wal or -journal, that can hold part
    // of its content. So cookies.sqlite-wal and Cookies-journal have to be taken by the same rule
    // as their database. places.sqlite, which stores bookmarks along with the history, and
    // Preferences are in the fixture and must stay out.
    const std::map<std::string, std::vector<std::string>> expected{
        {".config/mozilla/firefox/k3x9q2.default-esr/cookies.sqlite", {"privacy.firefox.xdg.cookies"}},
        {".config/mozilla/firefox/k3x9q2.default-esr/cookies.sqlite-wal", {"privacy.firefox.xdg.cookies"}},
        {".config/mozilla/firefox/k3x9q2.default-esr/formhistory.sqlite", {"privacy.firefox.xdg.history"}},
        {".config/mozilla/firefox/k3x9q2.default-esr/sessionstore-backups", {"privacy.firefox.xdg.history"}},
        {".mozilla/firefox/old.default/cookies.sqlite", {"privacy.firefox.cookies"}},
        {".config/chromium/Default/Cookies", {"privacy.chromium.profile.cookies"}},
        {".config/chromium/Default/Cookies-journal", {"privacy.chromium.profile.cookies"}},
        {".config/chromium/Default/History", {"privacy.chromium.history"}},
        {".var/app/org.mozilla.firefox/.mozilla/firefox/f1.default-release/cookies.sqlite",
         {"privacy.firefox.flatpak.cookies"}},
        {".var/app/org.mozilla.firefox/cache/mozilla", {"privacy.firefox.flatpak.cache"}},
        {".var/app/org.chromium.Chromium/config/chromium/Default/Network/Cookies",
         {"privacy.chromium.flatpak.cookies"}},
        {".var/app/com.google.Chrome/config/google-chrome/Default/History", {"privacy.chrome.flatpak.history"}},
        {"snap/firefox/common/.mozilla/firefox/s1.default/formhistory.sqlite", {"privacy.firefox.snap.history"}},
        {"snap/firefox/common/.cache/mozilla", {"privacy.firefox.snap.cache"}},
        {"snap/chromium/common/chromium/Default/Cookies", {"privacy.chromium.snap.profile.cookies"}},
        {"snap/chromium/common/.cache/chromium/Default/Cache", {"privacy.chromium.snap.cache"}},
    };
    EXPECT_EQ(takenBy, expected);

    // Every browser rule knows the names its browser runs under, its owner first.
    for (const Rule& rule : *rules) {
        // The prefix covers the plain, xdg, flatpak and snap variants alike, so they must carry
        // the same names in the same order.
        if (rule.category != Category::privacy || !rule.id.starts_with("privacy.firefox")) continue;
        EXPECT_EQ(rule.ownerNames(), (std::vector<std::string>{"firefox", "firefox-esr", "firefox-bin",
                                                               "org.mozilla.firefox", "firefox_firefox"}))
            << rule.id;
    }
}

// The old-downloads rule reads the folder the desktop names for downloads, so a German desktop's
// "Heruntergeladen" is scanned and an English "Downloads" beside it is not; the clean-up's root agrees.
TEST(ShippedRules, OldDownloadsFollowTheLocalisedDownloadsFolder) {
    const auto rules = RuleSet::load(shippedSets()[0].folder);
    ASSERT_TRUE(rules) << rules.error().description();
    const auto found = std::ranges::find(*rules, std::string("downloads.old"), &Rule::id);
    ASSERT_NE(found, rules->end());

    const struct {
        const char* configured; // the line of user-dirs.dirs; none writes no file
        const char* scanned;
    } cases[] = {
        {R"(XDG_DOWNLOAD_DIR="$HOME/Heruntergeladen")", "Heruntergeladen"},
        {R"(XDG_DOWNLOAD_DIR="$HOME/Downloads")", "Downloads"},
        {nullptr, "Downloads"},
        // A folder outside the home is not the user's own: the English one stands.
        {R"(XDG_DOWNLOAD_DIR="/srv/shared")", "Downloads"},
    };
    for (const auto& c : cases) {
        TempDir home;
        // The desktop line comes first, so the reader has to pick the downloads entry by its key
        // rather than take the first line.
        if (c.configured)
            home.write(".config/user-dirs.dirs",
                       std::string("XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n") + c.configured + "\n");
        // Both folders exist in every case and each holds one file, so a single match shows which
        // of the two was scanned and that the other was not.
        home.file("Heruntergeladen/alt.iso", 1);
        home.file("Downloads/old.iso", 1);

        const RuleMatcher matcher(std::make_shared<RealFileSystem>(), home.str(), 4'000'000'000.0);
        const auto matches = matcher.match(*found).matches();
        ASSERT_EQ(matches.size(), 1U) << c.scanned;
        const std::string folder = home / c.scanned;
        EXPECT_EQ(matches[0].path.parent()->text(), folder);
        // The root expanded from the same user-dirs.dirs has to name the folder the matcher
        // scanned. If the two differed, matches would lie outside the rule's own root.
        EXPECT_EQ(found->expandedRoot(home.str(), 0, UserDirs::read(home.str())), folder);
    }
}

TEST(RuleBundle, CandidatesInLookupOrder) {
    // Lookup goes from the resources folder beside the program to the given data folder and last
    // to the program's own folder. When the program's location is unknown, the data folder is all
    // that is left.
    EXPECT_EQ(RuleBundle::candidateFolders(fs::path("/opt/s/bin"), "/usr/share/sorvane"),
              (std::vector<fs::path>{"/opt/s/bin/resources", "/usr/share/sorvane", "/opt/s/bin"}));
    EXPECT_EQ(RuleBundle::candidateFolders(std::nullopt, "/usr/share/sorvane"),
              std::vector<fs::path>{"/usr/share/sorvane"});

    TempDir tmp;
    // Of the four folders searched, missing does not exist, first has a plain file under the
    // bundle's name, and second and third have a real folder. The search passes over the first two
    // and stops at second, so third shows that the order decides.
    tmp.write("first/SorvaneKit_Rules.bundle", "a file is no bundle");
    tmp.dir("second/SorvaneKit_Rules.bundle/rules");
    tmp.dir("third/SorvaneKit_Rules.bundle");
    const auto found = RuleBundle::find(
        {tmp.path() / "missing", tmp.path() / "first", tmp.path() / "second", tmp.path() / "third"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->location(), tmp.path() / "second/SorvaneKit_Rules.bundle");
    EXPECT_EQ(found->resource("rules"), tmp.path() / "second/SorvaneKit_Rules.bundle/rules");
    EXPECT_FALSE(found->resource("strings"));
    EXPECT_FALSE(RuleBundle::find({tmp.path() / "missing"}));
}

TEST(RuleBundle, AMissingBundleGivesNoRulesAndOneReportLine) {
    TempDir tmp;
    std::vector<std::string> reports;
    // The third argument replaces the default lookup with a search of an empty folder, so no
    // bundle is found even if one lies beside the test program.
    const RuleSet rules = RuleSet::loadForApplication(
        tmp.str(), [&](const std::string& line) { reports.push_back(line); }, RuleBundle::find({tmp.path()}));
    EXPECT_TRUE(rules.rules.empty());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("rules disabled"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("unable to find bundle named SorvaneKit_Rules"), std::string::npos) << reports[0];
}

TEST(RuleBundle, BundledRulesAreFoundBesideTheProgram) {
    ASSERT_FALSE(sourceDir().empty()) << "SORVANE_SOURCE_DIR is not set";
    // On Linux this link points at the running executable, here the test program itself. The
    // resources folder beside it is the first candidate of the lookup, so the bundle has to be
    // placed there for the test.
    const fs::path executable = fs::read_symlink("/proc/self/exe");
    ASSERT_TRUE(ruleBundle());
    EXPECT_EQ(ruleBundle()->location(), executable.parent_path() / "resources/SorvaneKit_Rules.bundle");

    const auto bundled = RuleSet::loadBundled();
    ASSERT_TRUE(bundled) << bundled.error().description();
    // The copy beside the program must equal the set in the source tree; a stale copy left by an
    // earlier build would fail here.
    EXPECT_EQ(*bundled, *RuleSet::load(shippedSets()[0].folder));

    TempDir home;
    std::vector<std::string> reports;
    const RuleSet set =
        RuleSet::loadForApplication(home.str(), [&](const std::string& line) { reports.push_back(line); });
    EXPECT_EQ(set.rules, *bundled);
    EXPECT_TRUE(reports.empty());

    // A home that is not absolute is refused. The result is an empty set instead of an error, and
    // the one report names the invalid root and the folder the rules came from.
    const RuleSet none =
        RuleSet::loadForApplication("relative", [&](const std::string& line) { reports.push_back(line); });
    EXPECT_TRUE(none.rules.empty());
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find("invalidRoot(relative)"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("SorvaneKit_Rules.bundle/rules"), std::string::npos) << reports[0];
}

} // namespace
} // namespace sorvane
