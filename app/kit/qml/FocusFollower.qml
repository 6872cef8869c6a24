import QtQuick
import Sorvane

// Keeps whatever takes the keyboard focus inside `flickable` in view: scrolls it so the item shows whole
// above `bottomInset` (room a dock covers), with its focus ring clear of the edges and of their fades,
// moving no more than needed and without animation.
Item {
    id: follower

    property Flickable flickable
    property real bottomInset: 0
    // The ring reaches 4 pt beyond the control; the page fades 18 pt at its top and 28 pt at its foot,
    // which a dock covers when there is one.
    property real topRoom: 24
    property real bottomRoom: bottomInset > 0 ? 8 : 34
    readonly property Item focusedItem: Window.activeFocusItem

    function reveal(item) {
        if (!item || !flickable || !flickable.visible)
            return
        let inside = false
        for (let up = item.parent; up && !inside; up = up.parent)
            inside = up === flickable.contentItem
        if (!inside)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y - topRoom
        const height = item.height + topRoom + bottomRoom
        const viewport = flickable.height - bottomInset
        const wanted = Kit.revealPosition(flickable.contentY, viewport, top, height)
        const highest = Math.max(flickable.originY, flickable.originY + flickable.contentHeight - flickable.height)
        flickable.contentY = Math.min(Math.max(wanted, flickable.originY), highest)
    }

    onFocusedItemChanged: reveal(focusedItem)
}
