#pragma once

// Driving a running window by its keys: a key pressed and its effects settled, Tab pressed until the focus
// is on an item a test wants, and the focus ring of the focused control located.

#include <functional>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

namespace sorvane::testing {

inline void pressKey(QQuickWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(window, key, modifiers);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
}

inline QString focusedName(QQuickWindow* window) {
    QQuickItem* focused = window->activeFocusItem();
    return focused ? focused->objectName() : QString();
}

// Presses Tab until the focused item is one `wanted` accepts; a page has far fewer stops than this.
inline bool tabUntil(QQuickWindow* window, const std::function<bool(QQuickItem*)>& wanted) {
    QStringList visited;
    for (int i = 0; i < 160; ++i) {
        pressKey(window, Qt::Key_Tab);
        if (QQuickItem* focused = window->activeFocusItem(); focused && wanted(focused)) return true;
        visited.append(focusedName(window));
    }
    ADD_FAILURE() << "Tab went through: " << visited.join(u' ').toStdString();
    return false;
}

// The nearest ancestor of `item` named `name`, or null.
inline QQuickItem* ancestorNamed(QQuickItem* item, const QString& name) {
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (up->objectName() == name) return up;
    }
    return nullptr;
}

inline QQuickItem* ancestorNameStartingWith(QQuickItem* item, const QString& prefix) {
    for (QQuickItem* up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (up->objectName().startsWith(prefix)) return up;
    }
    return nullptr;
}

// The stroke of the focused control's ring (a field draws it on the capsule around it), or null.
inline QQuickItem* focusStroke(QQuickWindow* window) {
    const std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* root) -> QQuickItem* {
        if (root->objectName() == QStringLiteral("focusStroke") && root->isVisible()) return root;
        for (QQuickItem* child : root->childItems()) {
            if (QQuickItem* found = find(child)) return found;
        }
        return nullptr;
    };
    for (QQuickItem* at = window->activeFocusItem(); at && at != window->contentItem(); at = at->parentItem()) {
        if (QQuickItem* stroke = find(at)) return stroke;
    }
    return nullptr;
}

// The focused control's ring lies whole inside every clipping item above it (the page's scroll view, a
// strip of photos): no stroke of it is cut off.
inline void expectRingWhole(QQuickWindow* window, const char* where) {
    QQuickItem* stroke = focusStroke(window);
    ASSERT_NE(stroke, nullptr) << where;
    const QRectF ring = stroke->mapRectToScene(QRectF(0, 0, stroke->width(), stroke->height()));
    bool clipped = false;
    for (QQuickItem* up = stroke->parentItem(); up; up = up->parentItem()) {
        if (!up->clip()) continue;
        clipped = true;
        const QRectF shown = up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
        EXPECT_TRUE(shown.adjusted(-0.01, -0.01, 0.01, 0.01).contains(ring))
            << where << ": the ring " << ring.top() << ".." << ring.bottom() << " × " << ring.left() << ".."
            << ring.right() << " in " << up->objectName().toStdString() << " " << shown.top() << ".."
            << shown.bottom() << " × " << shown.left() << ".." << shown.right();
    }
    EXPECT_TRUE(clipped) << where << ": no scroll view above the control";
}

} // namespace sorvane::testing
