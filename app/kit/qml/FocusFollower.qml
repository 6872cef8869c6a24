import QtQuick
import Sorvane

// Keeps whatever takes the keyboard focus inside `flickable` in view: scrolls it so the item shows whole
// above `bottomInset` (room a dock covers), moving no more than needed and without animation.
Item {
    id: follower

    property Flickable flickable
    property real bottomInset: 0
    readonly property Item focusedItem: Window.activeFocusItem

    function reveal(item) {
        if (!item || !flickable || !flickable.visible)
            return
        let inside = false
        for (let up = item.parent; up && !inside; up = up.parent)
            inside = up === flickable.contentItem
        if (!inside)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const viewport = Math.max(flickable.height - bottomInset, item.height)
        const wanted = Kit.revealPosition(flickable.contentY, viewport, top, item.height)
        const highest = Math.max(flickable.originY, flickable.originY + flickable.contentHeight - flickable.height)
        flickable.contentY = Math.min(Math.max(wanted, flickable.originY), highest)
    }

    onFocusedItemChanged: reveal(focusedItem)
}
