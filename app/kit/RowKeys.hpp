#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <Qt>

namespace sorvane {

// What a key press on a row of a keyboard-driven list does.
enum class RowKeyAction { ignored, toggle, open, close, move };

struct RowKeyResult {
    RowKeyAction action = RowKeyAction::ignored;
    // The row to focus, for `move`.
    std::optional<QString> target;
    bool operator==(const RowKeyResult&) const = default;
};

// A key press on a row: space toggles, return opens, escape closes when the row has a close action, and
// the arrows, home, end and page keys move the focus through `ids` (by 8 rows a page). A press with
// control, alt or meta held is left to the rest of the window, as is a move in an empty list; shift does
// not matter.
[[nodiscard]] RowKeyResult rowKeyAction(int key, Qt::KeyboardModifiers modifiers, bool hasClose,
                                        const std::optional<QString>& focus, const QStringList& ids);

inline constexpr int rowPageSize = 8;

} // namespace sorvane
