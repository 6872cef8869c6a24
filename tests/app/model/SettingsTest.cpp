/*
 * Checks Settings on top of a JsonSettingsStore kept in a real file: the defaults, the text that
 * values are stored as, and what mistyped or damaged content reads as. A test plants a file with
 * writeFile, or lets the setters make one, and then reads through a store opened on its path.
 * Where persistence matters, the first store goes out of scope before a second one opens the same
 * file, so nothing held by the first Settings object can answer for the second.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include "app/model/JsonSettingsStore.hpp"
#include "app/model/Settings.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

// GoogleTest builds a fixture object for each test, so each has its own dir and can reuse the one
// file name. path() only names the file and does not create it, which the test of a fresh user
// relies on.
class SettingsFile : public ::testing::Test {
protected:
    QString path() const { return QString::fromStdString(dir / "Sorvane.json"); }
    void writeFile(const std::string& json) const { dir.write("Sorvane.json", json); }
    testing::TempDir dir;
};

// Several switches default to true, so a key missing from the file has to be told apart from one
// stored as false.
TEST_F(SettingsFile, FreshUserGetsTheDefaults) {
    JsonSettingsStore store(path());
    const Settings settings(store);
    EXPECT_EQ(settings.language(), AppLanguage::system);
    EXPECT_EQ(settings.theme(), AppTheme::system);
    EXPECT_TRUE(settings.trashFirst());
    EXPECT_FALSE(settings.dryRun());
    EXPECT_TRUE(settings.menuBarEnabled());
    EXPECT_TRUE(settings.menuAlertsEnabled());
    EXPECT_TRUE(settings.diskWarnings());
    EXPECT_FALSE(settings.lastCheckup());
    EXPECT_FALSE(settings.hasFirstLaunch());
    EXPECT_EQ(settings.schedule(), CheckupSchedule::weekly);
    EXPECT_TRUE(settings.ignoredFindings().empty());
    EXPECT_EQ(settings.lastDiskStatus(), DriveStatus::healthy);
    EXPECT_FALSE(QFile::exists(path())); // reading writes nothing
}

TEST_F(SettingsFile, ValuesKeepTheirTypesAcrossInstances) {
    // The 123 milliseconds make a store that cuts times to whole seconds fail the comparison
    // further down.
    const QDateTime checkup(QDate(2024, 5, 6), QTime(7, 8, 9, 123), QTimeZone::utc());
    {
        // Each value set in this scope differs from its default, so a setter that stored nothing
        // would show up when the second store is read.
        JsonSettingsStore store(path());
        Settings settings(store);
        settings.setLanguage(AppLanguage::simplifiedChinese);
        settings.setTheme(AppTheme::dark);
        settings.setTrashFirst(false);
        settings.setDryRun(true);
        settings.setMenuBarEnabled(false);
        settings.setMenuAlertsEnabled(false);
        settings.setDiskWarnings(false);
        settings.setLastCheckup(checkup);
        settings.setSchedule(CheckupSchedule::monthly);
        // Given in the reverse of alphabetical order, so the check of the stored order at the end
        // means something.
        settings.setIgnoredFindings({CheckupFinding::lowSpace, CheckupFinding::battery});
        settings.setLastDiskStatus(DriveStatus::critical);
    }
    JsonSettingsStore store(path());
    const Settings settings(store);
    EXPECT_EQ(settings.language(), AppLanguage::simplifiedChinese);
    EXPECT_EQ(settings.theme(), AppTheme::dark);
    EXPECT_FALSE(settings.trashFirst());
    EXPECT_TRUE(settings.dryRun());
    EXPECT_FALSE(settings.menuBarEnabled());
    EXPECT_FALSE(settings.menuAlertsEnabled());
    EXPECT_FALSE(settings.diskWarnings());
    // An assertion rather than an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(settings.lastCheckup());
    EXPECT_EQ(*settings.lastCheckup(), checkup);
    EXPECT_EQ(settings.schedule(), CheckupSchedule::monthly);
    EXPECT_EQ(settings.ignoredFindings(),
              (CheckupFindingSet{CheckupFinding::battery, CheckupFinding::lowSpace}));
    EXPECT_EQ(settings.lastDiskStatus(), DriveStatus::critical);

    // The raw text is checked too, since a setter and getter that agreed on a wrong format would
    // still pass the round trip. The fragments include the space after the colon, so they also
    // depend on how the writer lays out its JSON.
    const std::string file = testing::readFile(dir / "Sorvane.json");
    EXPECT_NE(file.find(R"("trashFirst": false)"), std::string::npos) << file;
    EXPECT_NE(file.find(R"("language": "zh-Hans")"), std::string::npos) << file;
    EXPECT_NE(file.find(R"("$date": "2024-05-06T07:08:09.123Z")"), std::string::npos) << file;
    EXPECT_NE(file.find(R"("ignoredFindings": [)"), std::string::npos) << file;
    // find gives npos, the largest value, for missing text, so a lost "battery" fails here as
    // well. That "lowSpace" was stored is shown by the set compared above.
    EXPECT_LT(file.find(R"("battery")"), file.find(R"("lowSpace")")) << "stored sorted";
}

TEST_F(SettingsFile, ValuesOfTheWrongTypeTakeTheDefault) {
    // Some values have the wrong JSON type and others are strings that name no known choice. The
    // four switches default to true and are given false-like values, so a lenient conversion would
    // be noticed. lastCheckup is a plain string without the "$date" wrapper that stored dates
    // have.
    writeFile(R"({
        "language": "fr", "theme": "Dark", "trashFirst": "false", "menuBarEnabled": 0,
        "menuAlertsEnabled": null, "diskWarnings": [false], "schedule": 2,
        "lastCheckup": "2024-01-01T00:00:00Z", "firstLaunch": {"$date": "soon"},
        "ignoredFindings": ["junk", 3, "battery", "Junk", "nope"], "lastDiskStatus": "worse"
    })");
    JsonSettingsStore store(path());
    const Settings settings(store);
    EXPECT_EQ(settings.language(), AppLanguage::system);
    EXPECT_EQ(settings.theme(), AppTheme::system); // the match is exact
    EXPECT_TRUE(settings.trashFirst());
    EXPECT_TRUE(settings.menuBarEnabled());
    EXPECT_TRUE(settings.menuAlertsEnabled());
    EXPECT_TRUE(settings.diskWarnings());
    EXPECT_EQ(settings.schedule(), CheckupSchedule::weekly);
    EXPECT_EQ(settings.lastDiskStatus(), DriveStatus::healthy);
    EXPECT_FALSE(settings.lastCheckup());
    EXPECT_TRUE(settings.hasFirstLaunch()); // kept, but it is not a date
    EXPECT_FALSE(settings.firstLaunch());
    // The list is filtered element by element, not dropped as a whole: "junk" and "battery" stay,
    // while 3, "nope" and the wrongly capitalised "Junk" go.
    EXPECT_EQ(settings.ignoredFindings(), (CheckupFindingSet{CheckupFinding::junk, CheckupFinding::battery}));
}

// Numbers count as true unless they are zero, and strings are also searched for a leading number:
// " 007" passes the space and zeros to reach 7, while "abc" has none. The default is false too, so
// the false rows do not tell a rejected value from one read as false.
TEST_F(SettingsFile, DryRunIsReadLeniently) {
    // The first member is raw JSON pasted after the key, so "1" gives the number 1 and "\"1\""
    // gives the string.
    const std::pair<const char*, bool> cases[] = {
        {"true", true},     {"false", false},  {"1", true},         {"0", false},       {"2.5", true},
        {"0.0", false},     {"\"YES\"", true}, {"\"true\"", true},  {"\"TRUE\"", true}, {"\"no\"", false},
        {"\"1\"", true},    {"\"0\"", false},  {"\"12abc\"", true}, {"\"-3\"", true},   {"\" 007\"", true},
        {"\"abc\"", false}, {"\"\"", false},   {"null", false},     {"[true]", false},  {"{}", false},
    };
    int index = 0;
    for (const auto& [json, expected] : cases) {
        // A file of its own per case: QSettings caches what it read from a path within the process.
        const std::string name = "dryRun" + std::to_string(index++) + ".json";
        dir.write(name, std::string(R"({"dryRun": )") + json + "}");
        JsonSettingsStore store(QString::fromStdString(dir / name));
        EXPECT_EQ(Settings(store).dryRun(), expected) << json;
    }
}

// A damaged file reads as the defaults and is kept aside before the next write replaces it; one nested
// far deeper than any setting counts as damaged rather than exhausting the stack.
TEST_F(SettingsFile, ADamagedFileReadsAsDefaultsAndIsKeptAside) {
    // The first text breaks off after a comma; the second is well formed but 20,000 arrays deep.
    // Both hold trashFirst as false, so reading true proves that no part of them was used.
    const std::string cases[] = {R"({"trashFirst": false,)",
                                 R"({"trashFirst": false, "deep": )" + std::string(20'000, '[') +
                                     std::string(20'000, ']') + "}"};
    for (const std::string& damaged : cases) {
        writeFile(damaged);
        {
            JsonSettingsStore store(path());
            Settings settings(store);
            // Read before the setter runs, while the damaged file is still in place.
            EXPECT_TRUE(settings.trashFirst());
            settings.setDryRun(true);
        }
        JsonSettingsStore store(path());
        EXPECT_TRUE(Settings(store).dryRun());
        EXPECT_EQ(testing::readFile(dir / "Sorvane.json.bad"), damaged);
        // Removed so that the next case starts without a kept copy and is compared with its own.
        std::filesystem::remove(dir / "Sorvane.json.bad");
    }
}

TEST_F(SettingsFile, FirstLaunchIsRecordedAsADate) {
    JsonSettingsStore store(path());
    Settings settings(store);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    settings.setFirstLaunch(now);
    EXPECT_TRUE(settings.hasFirstLaunch());
    ASSERT_TRUE(settings.firstLaunch());
    EXPECT_EQ(settings.firstLaunch()->toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
    // The key is removed through the store, not through Settings, so the next check also shows
    // that Settings keeps no copy of its own.
    store.remove(settingskey::firstLaunch);
    EXPECT_FALSE(settings.hasFirstLaunch());
}

} // namespace
} // namespace sorvane
