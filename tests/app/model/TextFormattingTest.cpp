/*
 * Checks the text that counts, percentages, dates, sizes and skip reasons turn into, in English
 * and Chinese. Each formatting function gets its Localizer as an argument, and relativeDate also
 * gets the current time, so the results do not hang on the clock. Most tests use two small
 * localizers built from tables, while the test of zero sizes loads the shipped bundle.
 */
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "app/model/TextFormatting.hpp"
#include "localization/LocalizationBundle.hpp"

namespace sorvane {
namespace {

const Localizer english = Localizer::fromTables(
    "en", {{"skip.cancelled", "Cancelled"}, {"skip.error", "Failed"}, {"common.justNow", "just now"}}, {});
// The last table is the fallback. "skip.error" is left out of the Chinese one, so its text has to
// come from there.
const Localizer chinese = Localizer::fromTables(
    "zh-Hans", {{"skip.cancelled", QString::fromUtf8(u8"已取消")}, {"common.justNow", QString::fromUtf8(u8"刚刚")}},
    {{"skip.cancelled", "Cancelled"}, {"skip.error", "Failed"}, {"common.justNow", "just now"}});

TEST(TextFormatting, CountsGroupDigitsInTheInterfaceLocale) {
    EXPECT_EQ(formatCount(english, 1234567), "1,234,567");
    EXPECT_EQ(formatCount(chinese, 1234567), "1,234,567");
    EXPECT_EQ(formatCount(english, 0), "0");
    EXPECT_EQ(formatCount(english, -1234), "-1,234");
    // Any code other than Chinese formats as American English, whatever the desktop's locale.
    QLocale::setDefault(QLocale("de_DE"));
    // A German locale would group with dots, as 1.234.567, so using the default by mistake would
    // show here.
    EXPECT_EQ(formatCount(Localizer::fromTables("de", {}, {}), 1234567), "1,234,567");
    // The default locale belongs to the whole process, so it must not stay German for the tests
    // that follow.
    QLocale::setDefault(QLocale::c());
}

TEST(TextFormatting, RelativeDatesUseTheLargestUnitInTheInterfaceLanguage) {
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));
    struct Case {
        QDateTime date;
        const char* english;
        const char8_t* chinese;
    };
    // The largest unit that fits is used: 14 days become 2 weeks, and a year and three days become
    // 1 year. Less than a second, such as 400 ms, gives "just now" and not a count of zero. Only
    // that phrase is in the tables above, so the other wordings cannot come from them.
    const Case cases[] = {
        {now.addDays(-3), "3 days ago", u8"3天前"},
        {now.addSecs(2 * 3600), "in 2 hours", u8"2小时后"},
        {now.addSecs(-60), "1 minute ago", u8"1分钟前"},
        {now.addSecs(-5), "5 seconds ago", u8"5秒钟前"},
        {now.addDays(-14), "2 weeks ago", u8"2周前"},
        {now.addMonths(-2), "2 months ago", u8"2个月前"},
        {now.addYears(-1).addDays(-3), "1 year ago", u8"1年前"},
        {now, "just now", u8"刚刚"},
        {now.addMSecs(-400), "just now", u8"刚刚"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(relativeDate(english, c.date, now), c.english);
        EXPECT_EQ(relativeDate(chinese, c.date, now), QString::fromUtf8(c.chinese)) << c.english;
    }
}

TEST(TextFormatting, PercentagesHaveNoFractionDigits) {
    EXPECT_EQ(formatPercent(english, 0.254), "25%");
    EXPECT_EQ(formatPercent(chinese, 0.254), "25%");
    EXPECT_EQ(formatPercent(english, 1.0), "100%");
    EXPECT_EQ(formatPercent(english, 0.0), "0%");
}

// The reason is looked up under "skip."; one without a text there, such as "notFound", takes
// "skip.error". A Localizer without tables returns the key itself.
TEST(TextFormatting, SkipReasonsFallBackToTheErrorText) {
    EXPECT_EQ(skipReasonText(english, "cancelled"), "Cancelled");
    EXPECT_EQ(skipReasonText(chinese, "cancelled"), QString::fromUtf8(u8"已取消"));
    EXPECT_EQ(skipReasonText(english, "notFound"), "Failed");
    EXPECT_EQ(skipReasonText(chinese, "sipProtected(/System)"), "Failed");
    EXPECT_EQ(skipReasonText(Localizer(), "cancelled"), "skip.error");
}

TEST(TextFormatting, ByteCountsInFileAndMemoryStyle) {
    EXPECT_EQ(formatFileBytes(english, 1'500'000), "1.5 MB");
    // Binary units carry binary names: /proc/meminfo's 24,682,080 kB is 23.54 GiB, never "23.54 GB".
    const std::pair<qint64, const char*> memory[] = {
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536 * 1024, "1.5 MiB"},
        {1'073'741'824, "1 GiB"},
        {17'179'869'184 + 536'870'912, "16.5 GiB"},
        {24'682'080LL * 1024, "23.54 GiB"},
        {-2048, "-2 KiB"},
    };
    // 24,682,080 kB divided by 1,048,576 is 23.5387, shown as 23.54. Trailing zeros are dropped,
    // so 16 GiB and a half reads 16.5, and a negative size keeps its sign.
    for (const auto& [bytes, text] : memory) EXPECT_EQ(formatMemoryBytes(english, bytes), text) << bytes;
}

// Nothing is said in the interface language, in both styles; every other size reads the same in both.
TEST(TextFormatting, ZeroBytesInTheInterfaceLanguage) {
    // Without SORVANE_SOURCE_DIR the bundle is looked for below the current folder, so the test
    // must then run from the source root.
    const auto shipped = [](AppLanguage language) {
        const char* source = std::getenv("SORVANE_SOURCE_DIR");
        const auto bundle = std::filesystem::path(source ? source : ".") / "resources/SorvaneKit_Localization.bundle";
        return Localizer(language, {QStringLiteral("en")}, LocalizationBundle(QString::fromStdString(bundle)));
    };
    // Memory keeps its binary unit even for nothing.
    const struct {
        QString (*format)(const Localizer&, qint64);
        QString english;
        QString chinese;
    } styles[] = {{&formatFileBytes, QStringLiteral("Zero KB"), QStringLiteral("0 KB")},
                  {&formatMemoryBytes, QStringLiteral("Zero KiB"), QStringLiteral("0 KiB")}};
    // Inside this loop english and chinese are the expected texts and hide the localizers of the
    // same names.
    for (const auto& [format, english, chinese] : styles) {
        EXPECT_EQ(format(shipped(AppLanguage::english), 0), english);
        EXPECT_EQ(format(shipped(AppLanguage::simplifiedChinese), 0), chinese);
        // The two languages are compared with each other, since the styles differ: these bytes are
        // about 2.05 GB but 1.91 GiB.
        EXPECT_EQ(format(shipped(AppLanguage::simplifiedChinese), 2'048'000'000),
                  format(shipped(AppLanguage::english), 2'048'000'000));
    }
}

} // namespace
} // namespace sorvane
