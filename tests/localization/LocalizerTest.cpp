/*
 * Follows the path from a language choice to the text on screen. The choice and the system's
 * preferred languages become a code, the code picks a table and a locale, and a lookup tries that
 * table, then English, then shows the key itself. The fixture writes a small bundle to a temporary
 * folder, so its texts don't depend on the shipped ones. The bundle lookup tests cover how that
 * folder is found, down to the one the build puts beside the executable.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "localization/Localizer.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

// A fixed choice ignores the preferred list. The system choice reads the first entry alone, in
// either case and with "-" or "_" between the parts: "ZH_CN" gives zh-Hans, but "fr-FR" followed
// by "zh-Hans" gives en. An empty list gives en too.
TEST(Localizer, ResolvesTheLanguageCode) {
    struct Case {
        AppLanguage language;
        QStringList preferred;
        const char* code;
    };
    const Case cases[] = {
        {AppLanguage::english, {"zh-Hans-CN"}, "en"},
        {AppLanguage::simplifiedChinese, {"en-US"}, "zh-Hans"},
        {AppLanguage::system, {"zh-Hant-TW", "en-US"}, "zh-Hans"}, // any Chinese counts
        {AppLanguage::system, {"ZH_CN"}, "zh-Hans"},
        {AppLanguage::system, {"fr-FR", "zh-Hans"}, "en"}, // only the first counts
        {AppLanguage::system, {"en-GB"}, "en"},
        {AppLanguage::system, {"C"}, "en"},
        {AppLanguage::system, {}, "en"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Localizer::resolveCode(c.language, c.preferred), c.code)
            << c.preferred.join(',').toStdString();
    }
}

// Only the exact code "zh-Hans" leads to the Chinese locale here; "zh-Hant" and an empty code end
// at en_US.
TEST(Localizer, LocaleFollowsTheCodeOnly) {
    EXPECT_EQ(Localizer::localeIdentifier("zh-Hans"), "zh_Hans_CN");
    EXPECT_EQ(Localizer::localeIdentifier("en"), "en_US");
    EXPECT_EQ(Localizer::localeIdentifier("zh-Hant"), "en_US");
    EXPECT_EQ(Localizer::localeIdentifier(""), "en_US");
}

class LocalizerBundle : public ::testing::Test {
protected:
    // The Chinese table lacks "enOnly" and "moved", so looking them up in Chinese has to reach the
    // English table.
    LocalizerBundle() {
        dir.write(
            "L.bundle/en.lproj/Localizable.strings",
            R"("both" = "Both EN"; "enOnly" = "Only English"; "files" = "%d file"; "files.many" = "%d files";
"moved" = "Moved %@ in %d s";)");
        dir.write("L.bundle/zh-Hans.lproj/Localizable.strings",
                  R"("both" = "两者"; "files" = "%d 个文件"; "files.many" = "%d 个文件";)");
    }
    // Must stay above `bundle`, whose initializer uses it. The bundle gets its path before the
    // constructor body writes any file, so its tables must be read later than that.
    testing::TempDir dir;
    LocalizationBundle bundle{QString::fromStdString(dir / "L.bundle")};
};

TEST_F(LocalizerBundle, LooksUpTableThenEnglishThenKey) {
    const Localizer zh(AppLanguage::simplifiedChinese, {}, bundle);
    EXPECT_EQ(zh.code(), "zh-Hans");
    EXPECT_EQ(zh.string("both"), QString::fromUtf8(u8"两者"));
    EXPECT_EQ(zh.string("enOnly"), "Only English");
    EXPECT_EQ(zh.string("nowhere.key"), "nowhere.key");
    // QLocale::name() leaves out the script, so zh_Hans_CN reads back as zh_CN.
    EXPECT_EQ(zh.locale().name(), "zh_CN");
}

TEST_F(LocalizerBundle, EnglishUsesOneTableForBoth) {
    const Localizer en(AppLanguage::system, {"de-DE"}, bundle);
    EXPECT_EQ(en.code(), "en");
    // Compares addresses, not contents: English is its own fallback and must be one table object.
    EXPECT_EQ(&en.table(), &en.fallback());
    EXPECT_EQ(en.string("both"), "Both EN");
}

TEST_F(LocalizerBundle, MissingLanguageTableFallsBackToEnglish) {
    // Has to happen before the Localizer is built, or the Chinese table could already be loaded.
    std::filesystem::remove(dir / "L.bundle/zh-Hans.lproj/Localizable.strings");
    const Localizer zh(AppLanguage::simplifiedChinese, {}, bundle);
    EXPECT_TRUE(zh.table().isEmpty());
    EXPECT_EQ(zh.string("both"), "Both EN");
}

// Only a count of exactly 1 takes the bare key. Any other count here, 0 and -1 included, takes the
// key with ".many" added.
TEST_F(LocalizerBundle, PluralPicksTheKeyByCount) {
    const Localizer en(AppLanguage::english, {}, bundle);
    EXPECT_EQ(en.plural("files", 1), "1 file");
    EXPECT_EQ(en.plural("files", 0), "0 files");
    EXPECT_EQ(en.plural("files", 2), "2 files");
    EXPECT_EQ(en.plural("files", -1), "-1 files");
    const Localizer zh(AppLanguage::simplifiedChinese, {}, bundle);
    EXPECT_EQ(zh.plural("files", 3), QString::fromUtf8(u8"3 个文件"));
    // Without a ".many" text the composed key shows, as every missing key does.
    EXPECT_EQ(en.plural("enOnly", 2), "enOnly.many");
}

TEST_F(LocalizerBundle, FormatUsesTheKeyAsTemplateWhenMissing) {
    const Localizer en(AppLanguage::english, {}, bundle);
    EXPECT_EQ(en.format("moved", {QString("2 GB"), 3}), "Moved 2 GB in 3 s");
    EXPECT_EQ(en.format("no %d such key", {7}), "no 7 such key");
    // The same arguments in a QVariantList must give the same text as the braced list above.
    EXPECT_EQ(en.format("moved", QVariantList{QString("2 GB"), 3}), "Moved 2 GB in 3 s");
}

TEST(Localizer, DefaultAndTableBuiltLocalizersNeedNoFiles) {
    const Localizer empty;
    EXPECT_EQ(empty.code(), "en");
    EXPECT_EQ(empty.string("nav.home"), "nav.home");
    // The first table belongs to the code and the second is the English fallback, which is why "b"
    // is found.
    const Localizer zh = Localizer::fromTables("zh-Hans", {{"a", "甲"}}, {{"a", "A"}, {"b", "B"}});
    EXPECT_EQ(zh.string("a"), QString::fromUtf8(u8"甲"));
    EXPECT_EQ(zh.string("b"), "B");
}

// "missing" does not exist and "empty" holds no bundle, so both are passed over. "second" then
// wins over "third" by order alone. The path returned is the bundle's, not the candidate's.
TEST(LocalizationBundleLookup, TakesTheFirstCandidateThatHoldsTheBundle) {
    const testing::TempDir dir;
    dir.dir("empty");
    dir.dir("second/SorvaneKit_Localization.bundle");
    dir.dir("third/SorvaneKit_Localization.bundle");
    const QStringList candidates{
        QString::fromStdString(dir / "missing"), QString::fromStdString(dir / "empty"),
        QString::fromStdString(dir / "second"), QString::fromStdString(dir / "third")};
    const auto found = LocalizationBundle::find(candidates);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path(), QString::fromStdString(dir / "second/SorvaneKit_Localization.bundle"));
    EXPECT_FALSE(LocalizationBundle::find({QString::fromStdString(dir / "empty")}));
}

TEST(LocalizationBundleLookup, StopsWithoutABundle) {
    // The call runs in a child process, which must end with this text on its error output; a plain
    // return would fail the test.
    EXPECT_DEATH(LocalizationBundle::require({"/nonexistent-sorvane-folder"}),
                 "unable to find bundle named SorvaneKit_Localization");
}

TEST(LocalizationBundleLookup, FindsTheBundleTheBuildShipsBesideTheExecutable) {
    // No bundle is passed, so the Localizer finds one itself. This needs the built resources in
    // place.
    const Localizer zh(AppLanguage::simplifiedChinese, {});
    EXPECT_EQ(zh.string("nav.home"), QString::fromUtf8(u8"首页"));
    const Localizer en(AppLanguage::english, {});
    EXPECT_EQ(en.plural("breach.found", 2), "2 breaches");
}

} // namespace
} // namespace sorvane
