/*
 * Checks the table that maps symbol names to icon files, from parsing its text to the files it
 * points at. One test parses a small table written inline; the others use the bundled one. The QML
 * sources are scanned for symbol names the table has to know, and when the kit's assets are built,
 * the icon files must exist in both weights.
 */
#include <set>

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/kit/KitAssets.hpp"
#include "app/kit/SymbolTable.hpp"

namespace sorvane {
namespace {

// A line is a name, a tab and an icon, with spaces around either trimmed. Comments, blank lines
// and lines without a tab are dropped. A name ending in .fill takes its icon from the fill folder,
// and the bold flag picks the bold folder for the others.
TEST(SymbolTable, ParsesNamesAndPicksTheWeight) {
    const SymbolTable table = SymbolTable::parse(u"# comment\n"
                                                 u"checkmark\tcheck\n"
                                                 u"\n"
                                                 u"checkmark.circle.fill\tcheck-circle\n"
                                                 u"broken line without a tab\n"
                                                 u"  house \t house \n");
    EXPECT_EQ(table.names(), QStringList({"checkmark", "checkmark.circle.fill", "house"}));
    EXPECT_EQ(table.iconFile("checkmark", false), "regular/check.svg");
    EXPECT_EQ(table.iconFile("checkmark", true), "bold/check-bold.svg");
    EXPECT_EQ(table.iconFile("checkmark.circle.fill", false), "fill/check-circle-fill.svg");
    EXPECT_EQ(table.iconFile("house", false), "regular/house.svg");
    // An unknown name gives no file at all, so callers must test the result before using it.
    EXPECT_EQ(table.iconFile("doc", false), std::nullopt);
}

// Every symbol name the QML passes as a literal (to `name`, `symbol`, `systemName` or `icon`) is in the
// table, so no screen draws the placeholder by mistake.
TEST(SymbolTable, CoversEverySymbolTheQmlNames) {
    const QString source = qEnvironmentVariable("SORVANE_SOURCE_DIR");
    ASSERT_FALSE(source.isEmpty());
    // Captures the rest of the line, so both sides of a conditional are checked: `name: on ?
    // "house" : "checkmark"` yields two names.
    const QRegularExpression assignment(
        QStringLiteral(R"(\b(?:symbol|systemName|icon|name)\s*:\s*([^\n]*))"));
    // The quotes must close right after lowercase words or digits joined by dots, so a string with
    // a capital, a space or a slash is not taken for a symbol.
    const QRegularExpression literal(QStringLiteral(R"re("([a-z0-9]+(?:\.[a-z0-9]+)*)")re"));
    const SymbolTable& table = SymbolTable::bundled();
    ASSERT_FALSE(table.names().isEmpty());
    int checked = 0;
    QDirIterator files(source + QStringLiteral("/app"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const auto& line : assignment.globalMatch(text)) {
            for (const auto& name : literal.globalMatch(line.captured(1))) {
                EXPECT_TRUE(table.contains(name.captured(1)))
                    << name.captured(1).toStdString() << " in " << QFileInfo(file).fileName().toStdString();
                ++checked;
            }
        }
    }
    // Without this, a wrong source folder or a pattern that matches nothing would let the test
    // pass with no name checked.
    EXPECT_GT(checked, 0);
}

#ifdef SORVANE_HAVE_KIT_ASSETS
TEST(SymbolTable, EveryIconIsBesideTheProgram) {
    const QString folder = kitAssetFolder(QStringLiteral("symbols"));
    ASSERT_FALSE(folder.isEmpty());
    const SymbolTable& table = SymbolTable::bundled();
    for (const QString& name : table.names()) {
        // Both weights are looked up for each name, since a screen may ask for either.
        for (const bool bold : {false, true}) {
            const auto file = table.iconFile(name, bold);
            ASSERT_TRUE(file);
            EXPECT_TRUE(QFileInfo::exists(folder + u'/' + *file)) << file->toStdString();
        }
    }
}
#endif

} // namespace
} // namespace sorvane
