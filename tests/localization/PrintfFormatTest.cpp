/*
 * Checks how a template and its arguments become text for a locale, and how a template's
 * placeholders are reported by position and kind. Formatting never refuses a template in these
 * cases: what it can't fill stays readable. The signature is strict instead and gives no result
 * for a malformed template, which lets the string table tests catch one before it is shown.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "localization/PrintfFormat.hpp"

namespace sorvane {
namespace {

struct Case {
    const char* templ;
    QList<FormatArgument> arguments;
    const char* expected;
};

// Positions count from 1 and may repeat or come out of order: "%2$d before %1$@" with "a" and 7
// gives "7 before a". Digits are grouped only with the ' flag. Zero padding counts the sign in the
// width, so -42 under %05d is "-0042".
TEST(PrintfFormat, FillsPlaceholders) {
    const QLocale locale("en_US");
    const Case cases[] = {
        {"Moved %@", {QString("1.5 MB")}, "Moved 1.5 MB"},
        {"%d files", {42}, "42 files"},
        {"%ld, %lld, %i, %u", {1, 2, 3, 4}, "1, 2, 3, 4"},
        {"%1$@ then %2$d", {QString("a"), 7}, "a then 7"},
        {"%2$d before %1$@", {QString("a"), 7}, "7 before a"},
        {"%1$@ and %1$@", {QString("twice")}, "twice and twice"},
        {"100%% sure", {}, "100% sure"},
        {"%d%% used", {46}, "46% used"},
        {"%.0f s", {2.6}, "3 s"},
        {"%.2f", {3.14159}, "3.14"},
        {"%'d", {1234567}, "1,234,567"},
        {"%d", {1234567}, "1234567"},
        {"[%5d]", {42}, "[   42]"},
        {"[%-4@]", {QString("ab")}, "[ab  ]"},
        {"[%05d]", {-42}, "[-0042]"},
        {"%+d", {5}, "+5"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPrintf(c.templ, c.arguments, locale), c.expected) << c.templ;
}

TEST(PrintfFormat, DegradesToReadableTextInsteadOfFailing) {
    const QLocale locale("en_US");
    const Case cases[] = {
        // An argument is inserted once and never read as a template.
        {"Quit %@ now", {QString("%1$@ %d %@ %n %%")}, "Quit %1$@ %d %@ %n %% now"},
        {"%@ and %@", {QString("%@"), QString("x")}, "%@ and x"},
        // Missing arguments leave their placeholders visible.
        {"%1$@ of %2$@", {QString("25%")}, "25% of %2$@"},
        {"%d items", {}, "%d items"},
        // Arguments of another kind show in their own form.
        {"%d items", {QString("many")}, "many items"},
        {"%@ items", {12}, "12 items"},
        {"%d items", {3.0}, "3 items"},
        {"%d items", {2.5}, "2.5 items"},
        {"%.1f GB", {3}, "3.0 GB"},
        // Unknown conversions and stray percent signs stay as written.
        {"50% off %q", {1}, "50% off %q"},
        {"ends with %", {1}, "ends with %"},
        {"%0$@", {QString("x")}, "%0$@"},
        // Extra arguments are ignored.
        {"plain", {1, QString("x")}, "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPrintf(c.templ, c.arguments, locale), c.expected) << c.templ;
}

// The decimal separator comes from the locale passed in, not from the machine's own setting.
TEST(PrintfFormat, UsesTheLocaleForDecimals) {
    EXPECT_EQ(formatPrintf("%.1f", {1.5}, QLocale("de_DE")), "1,5");
    EXPECT_EQ(formatPrintf("%.1f", {1.5}, QLocale("zh_Hans_CN")), "1.5");
    EXPECT_EQ(formatPrintf("%'d", {1234567}, QLocale("zh_Hans_CN")), "1,234,567");
}

TEST(PrintfFormat, ConvertsVariantsByKind) {
    const QLocale locale("en_US");
    const QList<FormatArgument> arguments{
        FormatArgument::fromVariant(QVariant(3)), FormatArgument::fromVariant(QVariant(2.5)),
        FormatArgument::fromVariant(QVariant(QString("x"))), FormatArgument::fromVariant(QVariant(true))};
    // A boolean shows as a word under %@.
    EXPECT_EQ(formatPrintf("%d|%.1f|%@|%@", arguments, locale), "3|2.5|x|true");
}

TEST(PrintfFormat, SignatureListsPlaceholdersByPosition) {
    using K = PlaceholderKind;
    // An empty map is a valid result, "takes no arguments", and differs from the missing result
    // the malformed templates below give.
    EXPECT_EQ(placeholderSignature("plain"), (std::map<int, K>{}));
    EXPECT_EQ(placeholderSignature("%d of %@ 100%%"), (std::map<int, K>{{1, K::integer}, {2, K::object}}));
    // The map is keyed by position, so the order in the text doesn't matter; %ld counts as an
    // integer just as %d does.
    EXPECT_EQ(placeholderSignature("%2$@ %1$ld"), (std::map<int, K>{{1, K::integer}, {2, K::object}}));
    EXPECT_EQ(placeholderSignature("%.0f"), (std::map<int, K>{{1, K::floating}}));
    EXPECT_FALSE(placeholderSignature("50% off"));
    // One position can't be both an object and an integer.
    EXPECT_FALSE(placeholderSignature("%1$@ %1$d"));
    EXPECT_FALSE(placeholderSignature("%"));
}

} // namespace
} // namespace sorvane
