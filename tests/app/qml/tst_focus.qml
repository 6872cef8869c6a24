import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// Keyboard focus on every kind of control, in both appearances, and the confirmation that Escape cancels.
Item {
    id: root

    width: 900
    height: 600

    Component {
        id: controls

        Row {
            spacing: 16

            property alias primary: primary
            property alias secondary: secondary

            PrimaryButton { id: primary; objectName: "primary"; text: "Clean" }
            SecondaryButton { id: secondary; objectName: "secondary"; text: "Move" }
            TertiaryButton { objectName: "tertiary"; text: "Details" }
            ChipButton { objectName: "chip"; text: "Videos" }
            SegmentButton { objectName: "segment"; text: "Week" }
            HandButton { objectName: "hand"; contentItem: KitText { text: "Row" } }
            PillToggle { objectName: "toggle" }
            QuillCheckbox { objectName: "checkbox" }
        }
    }

    Component {
        id: dialog

        StartupRemovalDialog {
            title: "Remove “Sync”?"
            message: "It will no longer start when you log in."
            actionText: "Remove"
            cancelText: "Cancel"
        }
    }

    Item {
        id: darkHost

        anchors.fill: parent
        Environment.colorScheme: Environment.Dark
    }

    TestCase {
        name: "Focus"
        when: windowShown

        function initTestCase() {
            Appearance.reduceMotion = true
        }

        function ringOf(control) {
            return findChild(control, "focusRing")
        }

        function test_tabShowsTheRingOnEachControlInTurn_data() {
            return [{ tag: "light", parent: root }, { tag: "dark", parent: darkHost }]
        }

        function test_tabShowsTheRingOnEachControlInTurn(data) {
            const row = createTemporaryObject(controls, data.parent)
            const names = ["primary", "secondary", "tertiary", "chip", "segment", "hand", "toggle", "checkbox"]
            row.primary.forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < names.length; ++i) {
                const control = findChild(row, names[i])
                verify(control.activeFocus, names[i] + " has the focus")
                const ring = ringOf(control)
                verify(ring !== null, names[i] + " has a ring")
                verify(ring.visible, names[i] + " shows its ring")
                for (const other of names.filter(n => n !== names[i]))
                    verify(!ringOf(findChild(row, other)).visible, other + " shows no ring beside " + names[i])
                keyClick(Qt.Key_Tab)
            }
        }

        function test_aClickLeavesNoRing() {
            const row = createTemporaryObject(controls, root)
            mouseClick(row.secondary)
            verify(row.secondary.activeFocus)
            verify(!ringOf(row.secondary).visible)
        }

        function test_escapeCancelsTheConfirmation() {
            const confirm = createTemporaryObject(dialog, root)
            const dismissed = createTemporaryObject(signalSpy, root, { target: confirm, signalName: "dismissed" })
            const accepted = createTemporaryObject(signalSpy, root, { target: confirm, signalName: "accepted" })
            confirm.shown = true
            tryCompare(confirm, "opened", true)
            keyClick(Qt.Key_Escape)
            compare(dismissed.count, 1)
            compare(accepted.count, 0)
        }

        function test_theDestructiveButtonDoesNotLookLikeCancel() {
            const confirm = createTemporaryObject(dialog, root)
            confirm.shown = true
            tryCompare(confirm, "opened", true)
            const cancel = findChild(confirm.contentItem, "confirmCancel")
            const action = findChild(confirm.contentItem, "confirmAction")
            verify(!Qt.colorEqual(action.background.fill, cancel.background.color))
            verify(!Qt.colorEqual(action.contentItem.children[0].color, cancel.contentItem.children[0].color))
            confirm.shown = false
        }
    }

    Component {
        id: signalSpy

        SignalSpy {}
    }
}
