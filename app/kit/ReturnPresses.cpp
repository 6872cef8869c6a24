/*
 * Watches the key events of its parent item and answers a plain Return or Enter by sending that
 * item a Space of the same type. The filter goes in once the QML object is complete and comes out
 * in the destructor.
 */
#include "app/kit/ReturnPresses.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>

namespace sorvane {
namespace {

bool isPlainReturn(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    return !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

ReturnPresses::~ReturnPresses() {
    if (button_) button_->removeEventFilter(this);
}

void ReturnPresses::componentComplete() {
    // A parent that is not an item leaves this null, and nothing is filtered.
    button_ = qobject_cast<QQuickItem*>(parent());
    if (button_) button_->installEventFilter(this);
}

bool ReturnPresses::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != button_ ||
        (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isPlainReturn(*key) || !button_->isEnabled()) return false;
    // Accepting the override claims the key for the button, so it arrives as a key press instead
    // of firing a shortcut.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    QKeyEvent space(type, Qt::Key_Space, key->modifiers() & ~Qt::KeypadModifier, QStringLiteral(" "),
                    key->isAutoRepeat(), static_cast<quint16>(key->count()));
    // The Space passes through this filter again, but it is no plain Return, so it reaches the
    // button without looping.
    QCoreApplication::sendEvent(button_, &space);
    event->setAccepted(space.isAccepted());
    // When the button refuses the Space, the original key goes on to it as usual.
    return space.isAccepted();
}

} // namespace sorvane
