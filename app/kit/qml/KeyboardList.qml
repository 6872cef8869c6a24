import QtQuick
import QtQuick.Layouts
import Sorvane

// Holds a keyboard-driven list, its children stacked in a column as wide as it: the focused row's id (`focusedId`, null for none, owned by the screen)
// and the ids of its rows in display order. A newly focused row is brought into view in the nearest scroll
// view, moving it no more than needed and without animation; a list drawn by a ListView (`view`) scrolls
// by index, as its rows may not exist yet.
FocusScope {
    id: list

    property var focusedId: null
    property var ids: []
    property ListView view: null

    default property alias content: holder.data

    implicitWidth: holder.implicitWidth
    implicitHeight: holder.implicitHeight

    // Scrolls the nearest scroll view above `row` so the row shows whole, with room for its focus ring,
    // which reaches 4 pt beyond it.
    function reveal(row) {
        const room = 8
        for (let item = row.parent; item; item = item.parent) {
            if (item instanceof Flickable) {
                const top = row.mapToItem(item.contentItem, 0, 0).y - room
                const wanted = Kit.revealPosition(item.contentY, item.height, top, row.height + 2 * room)
                const highest = Math.max(item.originY, item.originY + item.contentHeight - item.height)
                item.contentY = Math.min(Math.max(wanted, item.originY), highest)
                return
            }
        }
    }

    ColumnLayout {
        id: holder

        anchors.fill: parent
        spacing: 0
    }

    onFocusedIdChanged: {
        if (view && focusedId !== null && focusedId !== undefined) {
            const index = ids.indexOf(focusedId)
            if (index >= 0)
                view.positionViewAtIndex(index, ListView.Contain)
        }
    }
}
