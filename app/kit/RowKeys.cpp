/*
 * Turns a key press into a row action in stages: modifiers can reject it, fixed keys answer at
 * once, and navigation keys become a `ListMove` whose target `ListNavigation` picks from the ids.
 */
#include "app/kit/RowKeys.hpp"

#include <vector>

#include "core/ListNavigation.hpp"

namespace sorvane {
namespace {

std::optional<ListMove> moveForKey(int key) {
    switch (key) {
    case Qt::Key_Up: return ListMove::up;
    case Qt::Key_Down: return ListMove::down;
    case Qt::Key_Home: return ListMove::first;
    case Qt::Key_End: return ListMove::last;
    case Qt::Key_PageUp: return ListMove::pageUp;
    case Qt::Key_PageDown: return ListMove::pageDown;
    default: return std::nullopt;
    }
}

} // namespace

RowKeyResult rowKeyAction(int key, Qt::KeyboardModifiers modifiers, bool hasClose,
                          const std::optional<QString>& focus, const QStringList& ids) {
    // An empty result is the default one: ignored, without a target.
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return {};
    switch (key) {
    case Qt::Key_Space: return {RowKeyAction::toggle, std::nullopt};
    case Qt::Key_Return: return {RowKeyAction::open, std::nullopt};
    case Qt::Key_Escape: return hasClose ? RowKeyResult{RowKeyAction::close, std::nullopt} : RowKeyResult{};
    default: break;
    }
    const auto move = moveForKey(key);
    // This also catches Escape on a row without a close action only if it got here; it has already
    // returned as ignored above.
    if (!move) return {};
    const std::vector<QString> elements(ids.begin(), ids.end());
    auto target = ListNavigation::target(focus, elements, *move, rowPageSize);
    // A move that finds no row is reported as ignored, so a `move` result always carries the id to
    // focus.
    if (!target) return {};
    return {RowKeyAction::move, std::move(target)};
}

} // namespace sorvane
