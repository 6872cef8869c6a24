import QtQuick

// The pointing hand over an enabled control; put it inside any clickable item.
HoverHandler {
    cursorShape: parent && parent.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
}
