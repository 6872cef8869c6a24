/*
 * Feeds raw bytes to the parser of .strings files and compares the tables it returns. A file is
 * accepted whole or not at all, and an empty file counts as a valid empty table. The last test
 * goes through the bundle, where a failed parse and a missing file both end as an empty table.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "localization/LocalizationBundle.hpp"
#include "localization/StringsFile.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

// The cast is needed because u8 literals are char8_t. The length is found by the first zero byte,
// so the text can't contain one.
QByteArray utf8(const char8_t* text) {
    return QByteArray(reinterpret_cast<const char*>(text));
}

struct GoodCase {
    const char* name;
    QByteArray bytes;
    StringTable expected;
};

// The raw literals pass backslashes on to the parser unchanged. \U takes four hex digits here, and
// \101 is octal for 65, the letter A. A key without a value gets its own name as text.
TEST(StringsFile, ParsesTheFormsTheFormatAllows) {
    const GoodCase cases[] = {
        {"plain entries",
         utf8(u8R"("a.b" = "One";
"c" = "Two";)"),
         {{"a.b", "One"}, {"c", "Two"}}},
        {"comments anywhere",
         utf8(u8"/* head */\n\"a\" /* mid */ = // line\n \"x\"; // tail\n"),
         {{"a", "x"}}},
        {"escapes",
         utf8(u8R"("k" = "q\" b\\ n\n t\t u\U00e9 o\101 s\'";)"),
         {{"k", QString::fromUtf8(u8"q\" b\\ n\n t\t u\u00e9 oA s'")}}},
        {"bare words", utf8(u8"key.one = value_2;"), {{"key.one", "value_2"}}},
        {"key without value names itself", utf8(u8R"("solo";)"), {{"solo", "solo"}}},
        {"braces around the whole", utf8(u8R"({ "a" = "b"; })"), {{"a", "b"}}},
        {"later duplicate wins", utf8(u8R"("a" = "1"; "a" = "2";)"), {{"a", "2"}}},
        {"UTF-8 text and mark",
         utf8(u8"\uFEFF\"a\" = \"简体中文\";"),
         {{"a", QString::fromUtf8(u8"简体中文")}}},
        {"empty file", QByteArray(), {}},
    };
    for (const auto& c : cases) {
        const auto table = parseStringsFile(c.bytes);
        // Stops at a failed parse, since the next line dereferences the result.
        ASSERT_TRUE(table) << c.name;
        EXPECT_EQ(*table, c.expected) << c.name;
    }
}

TEST(StringsFile, ReadsUtf16WithByteOrderMark) {
    const QString text = QString::fromUtf8(u8"\"k\" = \"磁盘\";");
    // Low byte first after the mark: "k", U+006B, becomes 6B 00. The big-endian copy below holds
    // 00 6B.
    QByteArray little("\xFF\xFE", 2);
    for (const QChar c : text) {
        little.append(static_cast<char>(c.unicode() & 0xFF));
        little.append(static_cast<char>(c.unicode() >> 8));
    }
    QByteArray big("\xFE\xFF", 2);
    for (const QChar c : text) {
        big.append(static_cast<char>(c.unicode() >> 8));
        big.append(static_cast<char>(c.unicode() & 0xFF));
    }
    const StringTable expected{{"k", QString::fromUtf8(u8"磁盘")}};
    // Equal only when the parse succeeded; a failed result never equals a table.
    EXPECT_EQ(parseStringsFile(little), expected);
    EXPECT_EQ(parseStringsFile(big), expected);
}

// Entries read before the error are dropped too: in "unterminated comment" the pair "a" = "b" is
// complete, yet no table comes back. In the UTF-8 case, C3 needs a continuation byte and 28 is not
// one.
TEST(StringsFile, RejectsMalformedFilesWhole) {
    const std::pair<const char*, QByteArray> cases[] = {
        {"missing semicolon", "\"a\" = \"b\"\n\"c\" = \"d\";"},
        {"unterminated string", "\"a\" = \"b;"},
        {"unterminated comment", "\"a\" = \"b\"; /* open"},
        {"array value", "\"a\" = (\"x\", \"y\");"},
        {"dictionary value", "\"a\" = { \"x\" = \"y\"; };"},
        {"data value", "\"a\" = <0fbd>;"},
        {"unclosed braces", "{ \"a\" = \"b\";"},
        {"text after braces", "{ \"a\" = \"b\"; } \"c\";"},
        {"bad unicode escape", "\"a\" = \"\\U12\";"},
        {"invalid UTF-8", QByteArray("\"a\" = \"\xC3\x28\";")},
        {"missing value", "\"a\" = ;"},
    };
    for (const auto& [name, bytes] : cases) EXPECT_FALSE(parseStringsFile(bytes)) << name;
}

TEST(StringsFile, BundleTableIsEmptyWhenMissingOrMalformed) {
    const testing::TempDir dir;
    dir.write("B.bundle/en.lproj/Localizable.strings", "\"a\" = \"b\";");
    // The last semicolon is missing, which makes the whole file malformed.
    dir.write("B.bundle/zh-Hans.lproj/Localizable.strings", "\"a\" = \"b\"");
    const LocalizationBundle bundle(QString::fromStdString(dir / "B.bundle"));
    EXPECT_EQ(bundle.loadTable("en"), (StringTable{{"a", "b"}}));
    EXPECT_TRUE(bundle.loadTable("zh-Hans").isEmpty());
    // No such folder exists; the result is the same as for the malformed file.
    EXPECT_TRUE(bundle.loadTable("fr").isEmpty());
}

} // namespace
} // namespace sorvane
