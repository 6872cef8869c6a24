import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// Keyboard focus on every kind of control, in both appearances; Return and Enter pressing each as Space
// does; and the confirmation, which takes the focus onto Cancel and gives it back to what opened it.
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

        function test_returnAndEnterPressEachControlAsSpaceDoes() {
            const row = createTemporaryObject(controls, root)
            const names = ["primary", "secondary", "tertiary", "chip", "segment", "hand", "toggle", "checkbox"]
            for (const name of names) {
                const control = findChild(row, name)
                const clicks = createTemporaryObject(signalSpy, root, { target: control, signalName: "clicked" })
                control.forceActiveFocus(Qt.TabFocusReason)
                const checked = control.checked
                keyClick(Qt.Key_Return)
                compare(clicks.count, 1, name + " by Return")
                if (control.checkable)
                    compare(control.checked, !checked, name + " flipped by Return")
                keyClick(Qt.Key_Enter, Qt.KeypadModifier)
                compare(clicks.count, 2, name + " by Enter")
                // Held with control, alt or meta, the key is the window's.
                keyClick(Qt.Key_Return, Qt.ControlModifier)
                keyClick(Qt.Key_Return, Qt.AltModifier)
                compare(clicks.count, 2, name + " left alone with a modifier")
                // Pressed while the key is down, as with Space.
                keyPress(Qt.Key_Return)
                verify(control.pressed, name + " pressed while Return is down")
                keyRelease(Qt.Key_Return)
                verify(!control.pressed)
                compare(clicks.count, 3)
            }
        }

        function test_aDisabledControlIgnoresReturn() {
            const row = createTemporaryObject(controls, root)
            const clicks = createTemporaryObject(signalSpy, root, { target: row.primary, signalName: "clicked" })
            row.primary.forceActiveFocus(Qt.TabFocusReason)
            row.primary.enabled = false
            keyClick(Qt.Key_Return)
            compare(clicks.count, 0)
        }

        // Opened from the keyboard, the confirmation puts the focus on Cancel with its ring; closed by
        // Escape or by either button, it gives the focus back to the control that opened it.
        function test_theConfirmationTakesAndGivesBackTheFocus_data() {
            return [{ tag: "escape" }, { tag: "cancel" }, { tag: "action" }]
        }

        function test_theConfirmationTakesAndGivesBackTheFocus(data) {
            const row = createTemporaryObject(controls, root)
            const confirm = createTemporaryObject(dialog, root)
            row.secondary.clicked.connect(() => confirm.shown = true)
            confirm.dismissed.connect(() => confirm.shown = false)
            confirm.accepted.connect(() => confirm.shown = false)
            row.secondary.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(confirm, "opened", true)
            const cancel = findChild(confirm.contentItem, "confirmCancel")
            verify(cancel.activeFocus, "Cancel has the focus")
            verify(ringOf(cancel).visible, "Cancel shows its ring")
            if (data.tag === "escape") {
                keyClick(Qt.Key_Escape)
            } else if (data.tag === "cancel") {
                keyClick(Qt.Key_Return)
            } else {
                keyClick(Qt.Key_Tab)
                verify(findChild(confirm.contentItem, "confirmAction").activeFocus, "Tab reaches the action")
                keyClick(Qt.Key_Return)
            }
            tryCompare(confirm, "visible", false)
            verify(row.secondary.activeFocus, "the opener has the focus back")
            verify(ringOf(row.secondary).visible, "with its ring")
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
