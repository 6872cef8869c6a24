/*
 * Checks how a key press in a list of rows turns into an action and, for moves, a target row. The
 * helpers build row ids, call rowKeyAction with defaults for what a test does not vary, and build
 * the expected move. Nothing holds the focus between presses: it goes in with each call, and a
 * test that wants a sequence passes the returned target back in.
 */
#include <gtest/gtest.h>

#include "app/kit/RowKeys.hpp"

namespace sorvane {
namespace {

// rows(3) gives row0, row1 and row2, so the last id is one less than the count.
QStringList rows(int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) ids.append(QStringLiteral("row%1").arg(i));
    return ids;
}

RowKeyResult press(int key, const std::optional<QString>& focus, const QStringList& ids,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool hasClose = false) {
    return rowKeyAction(key, modifiers, hasClose, focus, ids);
}

RowKeyResult moveTo(const QString& id) {
    return {RowKeyAction::move, id};
}

// At an end the result is still a move, onto the same row, and not an ignored key.
TEST(KeyboardRow, MovesStayAtTheEndsAndAreConsumed) {
    const QStringList ids = rows(20);
    for (const int key : {Qt::Key_Up, Qt::Key_Home, Qt::Key_PageUp}) {
        EXPECT_EQ(press(key, QStringLiteral("row0"), ids), moveTo(QStringLiteral("row0"))) << key;
    }
    EXPECT_EQ(press(Qt::Key_Down, QStringLiteral("row19"), ids), moveTo(QStringLiteral("row19")));
    EXPECT_EQ(press(Qt::Key_End, QStringLiteral("row3"), ids), moveTo(QStringLiteral("row19")));
}

// From row2 the pages land on 10 and 18; 26 is past the end, so the third stops at row19 and the
// fourth stays there. Going up, 5 - 8 is below zero and stops at row0.
TEST(KeyboardRow, PagesMoveByEight) {
    const QStringList ids = rows(20);
    QString focus = QStringLiteral("row2");
    for (const char* expected : {"row10", "row18", "row19", "row19"}) {
        const RowKeyResult result = press(Qt::Key_PageDown, focus, ids);
        // Has to be an ASSERT: equality with a move proves that the target is set before it is
        // dereferenced below.
        ASSERT_EQ(result, moveTo(QString::fromLatin1(expected)));
        focus = *result.target;
    }
    EXPECT_EQ(press(Qt::Key_PageUp, QStringLiteral("row5"), ids), moveTo(QStringLiteral("row0")));
}

// With no usable focus, upward keys enter at the last row and downward keys at the first. A page
// key enters there too, without also moving by eight.
TEST(KeyboardRow, AVanishedOrMissingFocusStartsFromTheEnds) {
    const QStringList ids = rows(5);
    for (const std::optional<QString>& focus :
         {std::optional<QString>(QStringLiteral("gone")), std::optional<QString>()}) {
        EXPECT_EQ(press(Qt::Key_Up, focus, ids), moveTo(QStringLiteral("row4")));
        EXPECT_EQ(press(Qt::Key_PageUp, focus, ids), moveTo(QStringLiteral("row4")));
        EXPECT_EQ(press(Qt::Key_Down, focus, ids), moveTo(QStringLiteral("row0")));
        EXPECT_EQ(press(Qt::Key_PageDown, focus, ids), moveTo(QStringLiteral("row0")));
    }
    // With no rows there is nowhere to move, so the result is the default one, without a target.
    EXPECT_EQ(press(Qt::Key_Down, std::nullopt, {}), RowKeyResult{});
}

TEST(KeyboardRow, ActionKeysAndModifiers) {
    const QStringList ids = rows(3);
    const QString focus = QStringLiteral("row1");
    EXPECT_EQ(press(Qt::Key_Space, focus, ids).action, RowKeyAction::toggle);
    EXPECT_EQ(press(Qt::Key_Return, focus, ids).action, RowKeyAction::open);
    // Escape closes only when the row has something to close, which the next call says with its
    // last argument.
    EXPECT_EQ(press(Qt::Key_Escape, focus, ids).action, RowKeyAction::ignored);
    EXPECT_EQ(press(Qt::Key_Escape, focus, ids, Qt::NoModifier, true).action, RowKeyAction::close);
    EXPECT_EQ(press(Qt::Key_A, focus, ids).action, RowKeyAction::ignored);

    // Control, Meta and Alt turn even known keys into the default result, while Shift and the
    // keypad flag leave them working.
    EXPECT_EQ(press(Qt::Key_Down, focus, ids, Qt::ControlModifier), RowKeyResult{});
    EXPECT_EQ(press(Qt::Key_Space, focus, ids, Qt::MetaModifier), RowKeyResult{});
    EXPECT_EQ(press(Qt::Key_Return, focus, ids, Qt::AltModifier), RowKeyResult{});
    EXPECT_EQ(press(Qt::Key_Escape, focus, ids, Qt::AltModifier, true), RowKeyResult{});
    EXPECT_EQ(press(Qt::Key_Down, focus, ids, Qt::ShiftModifier), moveTo(QStringLiteral("row2")));
    EXPECT_EQ(press(Qt::Key_Down, focus, ids, Qt::KeypadModifier), moveTo(QStringLiteral("row2")));
}

} // namespace
} // namespace sorvane
