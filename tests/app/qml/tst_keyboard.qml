import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// A keyboard-driven list of twenty rows in a short scroll view.
Item {
    id: root

    width: 600
    height: 400

    property var passedOn: []
    property int toggles: 0
    property int opens: 0
    property int closes: 0

    // The keys the list let through, modifiers aside.
    Keys.onPressed: event => {
        if (![Qt.Key_Control, Qt.Key_Alt, Qt.Key_Shift, Qt.Key_Meta].includes(event.key))
            passedOn.push(event.key)
    }

    Flickable {
        id: scroll

        width: 400
        height: 200
        contentWidth: width
        contentHeight: rows.implicitHeight
        focus: true

        KeyboardList {
            id: rows

            width: scroll.width
            ids: Array.from({ length: 20 }, (_, i) => "r" + i)

            Repeater {
                model: rows.ids

                KeyboardRow {
                    required property string modelData

                    Layout.fillWidth: true
                    list: rows
                    rowId: modelData
                    closable: modelData === "r5"
                    onToggle: ++root.toggles
                    onOpen: ++root.opens
                    onClose: ++root.closes

                    Item { implicitHeight: 40 }
                }
            }
        }
    }

    TestCase {
        name: "KeyboardList"
        when: windowShown

        function init() {
            rows.focusedId = null
            scroll.contentY = 0
            root.passedOn = []
            root.toggles = root.opens = root.closes = 0
        }

        function test_pagesMoveAndScrollJustEnough() {
            rows.focusedId = "r2"
            keyClick(Qt.Key_PageDown)
            compare(rows.focusedId, "r10")
            // Row 10 runs from 400 to 440; its ring needs 8 more below it.
            compare(scroll.contentY, 448 - 200)
            keyClick(Qt.Key_Up)
            compare(rows.focusedId, "r9")
            compare(scroll.contentY, 248, "already visible: no scroll")
            keyClick(Qt.Key_Home)
            compare(rows.focusedId, "r0")
            compare(scroll.contentY, 0)
            keyClick(Qt.Key_Up)
            compare(rows.focusedId, "r0", "stays on the first row")
            compare(root.passedOn, [], "and the press is consumed")
            keyClick(Qt.Key_End)
            compare(rows.focusedId, "r19")
            compare(scroll.contentY, 800 - 200)
        }

        function test_actionKeys() {
            rows.focusedId = "r3"
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(root.toggles, 1)
            compare(root.opens, 1)
            keyClick(Qt.Key_Escape)
            compare(root.closes, 0)
            compare(root.passedOn, [Qt.Key_Escape], "escape goes on without a close action")
            rows.focusedId = "r5"
            keyClick(Qt.Key_Escape)
            compare(root.closes, 1)
        }

        function test_modifiedKeysGoOn() {
            rows.focusedId = "r3"
            keyClick(Qt.Key_Down, Qt.ControlModifier)
            keyClick(Qt.Key_Space, Qt.AltModifier)
            compare(rows.focusedId, "r3")
            compare(root.toggles, 0)
            compare(root.passedOn, [Qt.Key_Down, Qt.Key_Space])
            keyClick(Qt.Key_Down, Qt.ShiftModifier)
            compare(rows.focusedId, "r4")
        }

        function test_aVanishedFocusStartsFromTheEnds() {
            rows.focusedId = "r3"
            rows.focusedId = "gone" // the row left the list; its keys still arrive
            keyClick(Qt.Key_Up)
            compare(rows.focusedId, "r19")
        }

        function test_onlyTheFocusedRowShowsItsRing() {
            rows.focusedId = "r1"
            let rings = 0
            for (let i = 0; i < rows.ids.length; ++i) {
                const row = rows.children[0].children[i]
                if (row.focusedRow)
                    ++rings
            }
            compare(rings, 1)
        }
    }
}
