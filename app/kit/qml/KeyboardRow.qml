import QtQuick
import QtQuick.Layouts
import Sorvane

// One row of a KeyboardList: its children, stacked in a column as wide as the row, are the row's look.
// It takes the keyboard focus, draws a
// two-stroke ring while it has it, and answers space (`toggle`), return (`open`), escape (`close`, only
// when `closable`), and the arrows, home, end and page keys, which move the focus through `ids`. Keys held
// with control, alt or meta go on to the rest of the window.
Item {
    id: row

    property KeyboardList list
    property var rowId
    property var ids: list ? list.ids : []
    property bool closable: false
    readonly property bool focusedRow: list !== null && list.focusedId === rowId

    signal toggle
    signal open
    signal close

    default property alias content: holder.data

    implicitWidth: holder.implicitWidth
    implicitHeight: holder.implicitHeight
    activeFocusOnTab: true

    onActiveFocusChanged: if (activeFocus && list && list.focusedId !== rowId) list.focusedId = rowId
    onFocusedRowChanged: {
        if (!focusedRow)
            return
        if (!activeFocus)
            forceActiveFocus()
        list.reveal(row)
    }

    Keys.onPressed: event => {
        const result = Kit.rowKey(event.key, event.modifiers, row.closable, list ? list.focusedId : null, row.ids)
        switch (result.action) {
        case "toggle": row.toggle(); break
        case "open": row.open(); break
        case "close": row.close(); break
        case "move": list.focusedId = result.target; break
        default: event.accepted = false; return
        }
        event.accepted = true
    }

    ColumnLayout {
        id: holder

        anchors.fill: parent
        spacing: 0
    }
    // Inset 6 from the sides, not from the top and bottom.
    FocusRing {
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 14
        shown: row.focusedRow
    }
}
