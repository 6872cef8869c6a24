// Checks the shipped string tables against each other and against every key the program's code uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "localization/LocalizationBundle.hpp"
#include "localization/PrintfFormat.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;

// The environment variable wins when it is set; otherwise the path compiled into the test is used.
fs::path sourceDir() {
    const char* dir = std::getenv("SORVANE_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path(SORVANE_FALLBACK_SOURCE_DIR);
}

// The tables are loaded once for the suite and shared by its tests, which only read them and so
// can run in any order.
class StringTables : public ::testing::Test {
protected:
    // loadTable gives an empty table for a missing or malformed file, so a failed load doesn't
    // show here but in BothTablesLoadWithTheSameKeys.
    static void SetUpTestSuite() {
        const LocalizationBundle bundle(
            QString::fromStdString((sourceDir() / "resources/SorvaneKit_Localization.bundle").string()));
        english = new StringTable(bundle.loadTable("en"));
        chinese = new StringTable(bundle.loadTable("zh-Hans"));
    }
    static void TearDownTestSuite() {
        delete english;
        delete chinese;
    }
    // A key counts only when both languages have it; a text in one table alone is not enough.
    static bool hasKey(const std::string& key) {
        const QString k = QString::fromStdString(key);
        return english->contains(k) && chinese->contains(k);
    }
    static StringTable* english;
    static StringTable* chinese;
};

// Null until SetUpTestSuite runs, so nothing may use the tables before that.
StringTable* StringTables::english = nullptr;
StringTable* StringTables::chinese = nullptr;

TEST_F(StringTables, BothTablesLoadWithTheSameKeys) {
    // Two empty tables would have the same keys and pass both loops below, so emptiness has to be
    // ruled out first.
    ASSERT_FALSE(english->isEmpty());
    ASSERT_FALSE(chinese->isEmpty());
    for (auto it = english->cbegin(); it != english->cend(); ++it) {
        EXPECT_TRUE(chinese->contains(it.key())) << "no Chinese text for " << it.key().toStdString();
    }
    for (auto it = chinese->cbegin(); it != chinese->cend(); ++it) {
        EXPECT_TRUE(english->contains(it.key())) << "no English text for " << it.key().toStdString();
    }
}

// Signatures are compared by position, so a translation may reorder numbered placeholders: "%1$@
// of %2$d" matches "%2$d / %1$@". Turning "%@ %d" into "%d %@" fails, because position 1 then has
// another kind.
TEST_F(StringTables, TranslationsTakeTheSameArguments) {
    for (auto it = english->cbegin(); it != english->cend(); ++it) {
        const std::string key = it.key().toStdString();
        EXPECT_FALSE(it.value().trimmed().isEmpty()) << key;
        const auto en = placeholderSignature(it.value());
        // Has to stop the test, since the signature is dereferenced below.
        ASSERT_TRUE(en) << "bad placeholder in the English text of " << key;
        // value() gives an empty string for a key the Chinese table lacks; such a key is reported
        // by the test for equal key sets.
        const auto zh = placeholderSignature(chinese->value(it.key()));
        ASSERT_TRUE(zh) << "bad placeholder in the Chinese text of " << key;
        EXPECT_EQ(*en, *zh) << "placeholders differ for " << key;
    }
}

// Checks one direction only: a ".many" key needs its bare key, but a bare key may well be ordinary
// text without a count form.
TEST_F(StringTables, CountFormsComeInPairs) {
    for (auto it = english->cbegin(); it != english->cend(); ++it) {
        const QString& key = it.key();
        if (!key.endsWith(QStringLiteral(".many"))) continue;
        // ".many" is five characters long, so "files.many" becomes "files".
        EXPECT_TRUE(english->contains(key.chopped(5))) << "no singular form for " << key.toStdString();
        const auto signature = placeholderSignature(it.value());
        ASSERT_TRUE(signature);
        // A count form is filled with the count; a second argument is only for keys formatted directly.
        if (!signature->empty()) {
            // The map is sorted, so its first entry is the lowest position. A form using only
            // "%2$d" would fail, as the count is argument 1.
            EXPECT_EQ(signature->begin()->first, 1) << key.toStdString();
        }
    }
}

// Keys composed of a prefix and the raw values of an enumeration or a fixed word list.
TEST_F(StringTables, EveryComposedKeyHasText) {
    // These keys are joined at run time, as "skip." and "locked" make "skip.locked", so the
    // literal scan in the next test can't see them. A new enumeration value or word needs its
    // entry here, or its missing text goes unnoticed.
    const std::vector<std::pair<std::string, std::vector<std::string>>> families{
        {"nav.",
         {"checkup", "junk", "privacy", "breaches", "memory", "diskHealth", "bigFiles", "duplicates",
          "similarPhotos", "spaceMap", "uninstall", "extensions", "startup", "tuneUp", "report", "settings",
          "home", "attention"}},
        {"area.", {"home", "space", "speed", "apps", "privacy", "settings"}},
        {"tab.", {"duplicates", "map", "browsers"}},
        {"language.", {"system", "en", "zh-Hans"}},
        {"theme.", {"system", "light", "dark"}},
        {"schedule.", {"off", "daily", "weekly", "monthly"}},
        {"settings.group.", {"general", "automation", "safety", "about"}},
        {"skip.",
         {"policy", "cancelled", "not-allowed", "changed", "permission", "protected", "locked", "too-deep",
          "error", "trash-failed", "helper-unavailable", "helper", "uninstall-failed", "needed-by",
          "not-authorized", "no-package-manager", "kept", "mount", "left-in-trash",
          "unfinished"}},
        {"log.kind.",
         {"junk", "large-files", "uninstall", "startup", "photos", "duplicates", "privacy", "space-map"}},
        {"bigFiles.kind.", {"all", "video", "diskImage", "archive", "other"}},
        {"bigFiles.skip.",
         {"badDestination", "sameFolder", "destinationInsideSource", "notRegularFile", "rejectedByValidator",
          "deniedDestination", "noSpace"}},
        {"ext.kind.",
         {"safari", "finder", "share", "quickLook", "widget", "other", "preferencePane", "spotlight",
          "internetPlugin"}},
        {"disk.status.", {"healthy", "issues", "critical", "unknown"}},
        {"disk.issue.",
         {"spare", "temperature", "reliability", "readOnly", "worn", "mediaErrors", "smartFailing"}},
        {"startup.scope.", {"userAgent", "systemAgent", "systemDaemon"}},
        {"tuneUp.",
         {"dns", "spotlight", "periodic", "snapshots", "purge", "dns.detail", "spotlight.detail",
          "periodic.detail", "snapshots.detail", "purge.detail"}},
        {"checkup.step.", {"junk", "apps", "startup", "memory"}},
        {"chip.", {"junk", "apps", "startup", "memory"}},
        {"memory.pressure.", {"normal", "warning", "critical"}},
    };
    for (const auto& [prefix, words] : families) {
        for (const auto& word : words) EXPECT_TRUE(hasKey(prefix + word)) << prefix + word;
    }
}

// Every key literal in the application's code and views, and the count form of every key passed to `plural`.
TEST_F(StringTables, EveryKeyTheCodeUsesExists) {
    // The first part of each English key, such as "settings" for "settings.group.safety". It
    // separates keys from other dotted literals in the code.
    std::set<std::string> families;
    for (auto it = english->cbegin(); it != english->cend(); ++it) {
        families.insert(it.key().section(u'.', 0, 0).toStdString());
    }
    // A file name can look like a key: "settings.json" has a known family and is told apart only
    // by its ending. A real key ending in one of these words would be skipped as well.
    const std::set<std::string> fileExtensions{"json",    "log",     "strings", "lproj", "bundle",
                                               "qml",     "js",      "svg",     "png",   "ttf",
                                               "desktop", "service", "socket",  "plist", "txt"};
    // Matches a whole quoted literal that starts with a lowercase letter and has at least one dot.
    // Hyphens are allowed only after the first dot, as in "skip.not-allowed". The "re" delimiter
    // is needed because the pattern contains )" itself, which would end a plain raw string.
    const std::regex literal(R"re("([a-z][A-Za-z0-9]*(?:\.[A-Za-z0-9-]+)+)")re");
    // Finds a literal given directly, as u"..." or inside QStringLiteral, also when the call is
    // split over lines. A key passed in a variable is not seen.
    const std::regex pluralCall(R"re(plural\s*\(\s*(?:QStringLiteral\s*\(\s*|u)?"([^"]+)")re");

    std::size_t scanned = 0;
    for (const char* module : {"app", "localization", "breaches"}) {
        const fs::path root = sourceDir() / module;
        // A module folder that is absent is skipped, so the count at the end guards against having
        // read nothing.
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() ||
                (extension != ".cpp" && extension != ".hpp" && extension != ".qml" && extension != ".js")) {
                continue;
            }
            ++scanned;
            std::ifstream in(entry.path());
            // The extra parentheses keep this from being parsed as a function declaration. The
            // text needs a name of its own because the regex iterators below point into it.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const std::string where = fs::relative(entry.path(), sourceDir()).string();
            for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
                const std::string key = (*m)[1];
                const std::string family = key.substr(0, key.find('.'));
                const std::string last = key.substr(key.rfind('.') + 1);
                // Literals of an unknown family are taken for something else, so a key with a
                // misspelt first part is not reported here.
                if (!families.contains(family) || fileExtensions.contains(last)) continue;
                EXPECT_TRUE(hasKey(key)) << where << " uses \"" << key << "\", which no table holds";
            }
            // No family filter here: whatever is passed to plural is a key, so both of its forms
            // must exist in both tables.
            for (std::sregex_iterator m(text.begin(), text.end(), pluralCall), end; m != end; ++m) {
                const std::string key = (*m)[1];
                EXPECT_TRUE(hasKey(key) && hasKey(key + ".many"))
                    << where << " counts with \"" << key << "\"";
            }
        }
    }
    // With a wrong source folder the loops would find no files and the test would otherwise pass.
    EXPECT_GT(scanned, 0u);
}

} // namespace
} // namespace sorvane
