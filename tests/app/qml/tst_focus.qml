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

    // A fix-all button over a list of ticks drawn from a plain array, which every tick replaces: the list
    // is rebuilt around the box that was toggled, as the checkup's findings are.
    Component {
        id: rebuiltList

        Item {
            id: host

            property var items: [{ name: "junk", checked: true }, { name: "trash", checked: false }]
            property alias fixAll: fixAll

            width: 400
            height: 300

            FocusRescue {
                region: host
            }
            Column {
                PrimaryButton {
                    id: fixAll

                    objectName: "fixAll"
                    text: "Fix All"
                    enabled: host.items.some(item => item.checked)
                }
                Repeater {
                    model: host.items

                    Row {
                        required property var modelData

                        objectName: "row." + modelData.name

                        QuillCheckbox {
                            objectName: "box"
                            checked: modelData.checked
                            onToggled: host.items = host.items.map(item => item.name === modelData.name
                                                                   ? { name: item.name, checked: checked } : item)
                        }
                    }
                }
            }
        }
    }

    // A box on a picture of one flat colour, laid in the top-left corner of the picture.
    Component {
        id: boxOnPicture

        Rectangle {
            property alias box: box

            width: 80
            height: 80

            QuillCheckbox {
                id: box

                x: 20
                y: 20
                overPicture: true
            }
        }
    }

    Component {
        id: filterOverRows

        Item {
            property alias menu: menu

            width: 400
            height: 300

            Rectangle {
                anchors.fill: parent
                color: "#FF0000"
            }
            FilterMenu {
                id: menu

                title: "Larger than"
                value: "50 MB"
                options: [{ label: "1 GB", action: () => {} }, { label: "50 MB", action: () => {} }]
            }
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

        // Space on a box whose list is rebuilt by the tick keeps the focus, with its ring, on that box,
        // whether the tick enables the button above the list or disables it; the button is never pressed.
        function test_aToggledBoxKeepsTheFocusWhenItsListIsRebuilt_data() {
            return [{ tag: "ticked at first", name: "junk" }, { tag: "unticked at first", name: "trash" }]
        }

        function test_aToggledBoxKeepsTheFocusWhenItsListIsRebuilt(data) {
            const host = createTemporaryObject(rebuiltList, root)
            const fixes = createTemporaryObject(signalSpy, root, { target: host.fixAll, signalName: "clicked" })
            findChild(findChild(host, "row." + data.name), "box").forceActiveFocus(Qt.TabFocusReason)
            for (let i = 0; i < 4; ++i) {
                const before = host.items.find(item => item.name === data.name).checked
                keyClick(Qt.Key_Space)
                wait(0)
                compare(host.items.find(item => item.name === data.name).checked, !before, "press " + i)
                const focused = root.Window.activeFocusItem
                compare(focused.objectName, "box", "press " + i)
                compare(focused.parent.objectName, "row." + data.name, "press " + i)
                verify(ringOf(focused).visible, "its ring shows after press " + i)
            }
            compare(fixes.count, 0)
        }

        // On a photograph the box's ring is lime edged with dark: on any colour next to it, one of its two
        // tones stands 3:1 from that colour.
        function test_theRingOnAPictureHoldsOnAnyColour_data() {
            return ["#000000", "#FFFFFF", "#767676", "#2F6B12", "#9FE870", "#FF0000", "#1E3A8A", "#F6F8F3"]
                .map(colour => ({ tag: colour, colour: colour }))
        }

        function test_theRingOnAPictureHoldsOnAnyColour(data) {
            function luminance(c) {
                const channel = v => v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
                return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
            }
            function contrast(a, b) {
                const la = luminance(a), lb = luminance(b)
                return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
            }
            const picture = createTemporaryObject(boxOnPicture, root, { color: data.colour })
            picture.box.forceActiveFocus(Qt.TabFocusReason)
            waitForRendering(picture)
            const image = grabImage(picture)
            const x = picture.box.x + picture.box.width / 2
            // Above the box: the picture, the dark edge, the lime, the dark edge, the gap.
            const outside = image.pixel(x, picture.box.y - 8)
            const edge = image.pixel(x, picture.box.y - 5)
            const lime = image.pixel(x, picture.box.y - 3)
            const innerEdge = image.pixel(x, picture.box.y - 1.5)
            verify(Qt.colorEqual(outside, data.colour), "the picture around the ring")
            verify(Math.max(contrast(edge, outside), contrast(lime, outside)) >= 3,
                   "a tone of the ring stands out from " + data.colour)
            verify(contrast(edge, lime) >= 3 && contrast(innerEdge, lime) >= 3, "the edges stand out from the lime")
        }

        // The filter's menu hides what lies under it: none of the red under it shows through.
        function test_theFilterMenuIsOpaque_data() {
            return [{ tag: "light", parent: root }, { tag: "dark", parent: darkHost }]
        }

        function test_theFilterMenuIsOpaque(data) {
            const host = createTemporaryObject(filterOverRows, data.parent)
            host.menu.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            const popup = findChild(host.menu, "popup")
            tryCompare(popup, "opened", true)
            waitForRendering(host)
            const image = grabImage(host)
            const inside = popup.background.mapToItem(host, popup.background.width - 4, popup.background.height / 2)
            const pixel = image.pixel(inside.x, inside.y)
            verify(pixel.r - Math.max(pixel.g, pixel.b) < 0.02, "no red through the menu: " + pixel)
            popup.close()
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
