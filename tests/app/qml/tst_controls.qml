import QtQuick
import QtTest
import Sorvane

// Buttons and toggles: their colours and geometry in every state, on and off the action dock.
Item {
    id: root

    width: 900
    height: 600

    Item {
        id: host

        width: 400
        height: 300
        Environment.colorScheme: Environment.Light
    }

    Item {
        id: darkHost

        width: 900
        height: 400
        Environment.colorScheme: Environment.Dark
    }

    Component { id: primary; PrimaryButton { text: "Clean" } }
    Component { id: secondary; SecondaryButton { text: "Move" } }
    Component { id: tertiary; TertiaryButton { text: "Details" } }
    Component { id: hand; HandButton { contentItem: KitText { text: "Row" } } }
    Component { id: toggle; PillToggle { text: "Alerts" } }
    Component { id: checkbox; QuillCheckbox {} }
    Component { id: dockPage; PageWithDock { width: 900; height: 400 } }
    Component {
        id: colors

        Item {
            property color lime: Color.lime
            property color limeText: Color.onLime
            property color inkTertiary: Color.inkTertiary
            property color subtleFill: Color.subtleFill
            property color track: Color.track
            property color pressedFill: Color.pressedFill
            property color hoverFill: Color.hoverFill
            property color hoverTint: Color.hoverTint
            property color ink: Color.ink
            property color inkSecondary: Color.inkSecondary
            property color toggleOff: Color.toggleOff
            property color cardFill: Color.cardFill
            property color checkboxBorder: Color.checkboxBorder
            property color checkboxDisabled: Color.checkboxDisabled
        }
    }

    TestCase {
        name: "Controls"
        when: windowShown

        property var c

        function init() {
            Appearance.reduceMotion = true
            c = createTemporaryObject(colors, host)
        }

        function colorIs(actual, expected, message) {
            verify(Qt.colorEqual(actual, expected), message + ": " + actual + " is not " + expected)
        }

        function labelOf(button) { return button.contentItem.children[0] }
        function cursorOf(item) {
            for (let i = 0; i < item.data.length; ++i)
                if (item.data[i].cursorShape !== undefined)
                    return item.data[i].cursorShape
            return undefined
        }

        function test_primaryHoverAndPress() {
            const b = createTemporaryObject(primary, host)
            colorIs(b.background.fill, c.lime, "at rest")
            colorIs(labelOf(b).color, c.limeText, "label")
            compare(b.implicitHeight, 40)
            compare(b.leftPadding, 20)
            compare(labelOf(b).size, 15)
            compare(cursorOf(b), Qt.PointingHandCursor)

            mouseMove(b, b.width / 2, b.height / 2)
            verify(b.hovered)
            colorIs(b.background.fill, "#a9f07a", "hovered")
            compare(b.transform[0].y, -1)

            mousePress(b, b.width / 2, b.height / 2)
            colorIs(b.background.fill, Qt.rgba(c.lime.r - 0.05, c.lime.g - 0.05, c.lime.b - 0.05, 1), "pressed")
            compare(b.transform[0].y, 1)
            compare(b.scale, 0.98)
            mouseRelease(b, b.width / 2, b.height / 2)
            mouseMove(root, 890, 590)
        }

        function test_primaryDisabledAndLarge() {
            const b = createTemporaryObject(primary, host, { enabled: false, large: true })
            colorIs(b.background.fill, c.subtleFill, "disabled fill")
            colorIs(labelOf(b).color, c.inkTertiary, "disabled label")
            verify(!b.background.children[0].visible, "no shadow")
            compare(cursorOf(b), Qt.ArrowCursor)
            compare(b.implicitHeight, 52)
            compare(b.leftPadding, 30)
            compare(labelOf(b).size, 17)
        }

        function test_primaryOnTheDock() {
            const page = createTemporaryObject(dockPage, darkHost)
            const large = createTemporaryObject(primary, null, { large: true })
            const off = createTemporaryObject(primary, null, { enabled: false })
            page.bar = [large, off]
            verify(large.onDock)
            compare(large.implicitHeight, 40)
            compare(large.leftPadding, 30)
            compare(labelOf(large).size, 16)
            colorIs(large.background.fill, "#ffffff", "dock fill")
            colorIs(off.background.fill, Qt.rgba(1, 1, 1, 0.45), "dock disabled fill")
            colorIs(labelOf(off).color, Qt.rgba(0x10 / 255, 0x19 / 255, 0x0C / 255, 0.4), "dock disabled label")
            compare(off.background.children[0].color.a, 0, "transparent shadow")
        }

        function test_secondaryPressedFills() {
            const plain = createTemporaryObject(secondary, host)
            const onDark = createTemporaryObject(secondary, host, { onDark: true, y: 50 })
            colorIs(plain.background.color, c.track, "at rest")
            for (const b of [plain, onDark]) {
                b.forceActiveFocus()
                keyPress(Qt.Key_Space)
                verify(b.pressed)
                colorIs(b.background.color, b.onDark ? c.hoverFill : c.pressedFill, "pressed " + b.onDark)
                keyRelease(Qt.Key_Space)
            }
            const page = createTemporaryObject(dockPage, root)
            const docked = createTemporaryObject(secondary, null)
            page.bar = [docked]
            colorIs(docked.background.color, Qt.rgba(1, 1, 1, 0.45), "on the dock")
            docked.forceActiveFocus()
            keyPress(Qt.Key_Space)
            colorIs(docked.background.color, Qt.rgba(1, 1, 1, 0.6), "pressed on the dock")
            keyRelease(Qt.Key_Space)
            const disabled = createTemporaryObject(secondary, host, { enabled: false })
            compare(disabled.opacity, 0.5)
        }

        function test_tertiaryStates() {
            const b = createTemporaryObject(tertiary, host)
            colorIs(b.background.color, "transparent", "at rest")
            colorIs(labelOf(b).color, c.inkSecondary, "label at rest")
            b.forceActiveFocus()
            keyPress(Qt.Key_Space) // pressed without the pointer over it
            colorIs(b.background.color, c.track, "pressed")
            colorIs(labelOf(b).color, c.ink, "pressed label")
            keyRelease(Qt.Key_Space)
            mouseMove(b, b.width / 2, b.height / 2)
            colorIs(b.background.color, c.hoverTint, "hovered")
            colorIs(labelOf(b).color, c.ink, "hovered label")
            mouseMove(root, 890, 590)
        }

        function test_handButtonDimsWhilePressed() {
            const b = createTemporaryObject(hand, host)
            mousePress(b, 2, 2)
            compare(b.opacity, 0.7)
            compare(b.scale, 0.98)
            mouseRelease(b, 2, 2)
            compare(b.opacity, 1)
        }

        function test_pillToggleSlidesItsKnob() {
            const t = createTemporaryObject(toggle, host, { width: 300 })
            const track = t.contentItem.children[2]
            const knob = track.children[0]
            compare(track.width, 48)
            compare(knob.x, 3)
            colorIs(track.color, c.toggleOff, "off")
            mouseClick(t)
            verify(t.checked)
            compare(knob.x, 23)
            colorIs(track.color, c.lime, "on")
            compare(t.Accessible.description, "on")
        }

        function test_pillToggleAnimatesUnlessMotionIsReduced() {
            Appearance.reduceMotion = false
            const t = createTemporaryObject(toggle, host, { width: 300 })
            const knob = t.contentItem.children[2].children[0]
            t.toggle()
            verify(knob.x < 23, "still on its way")
            tryCompare(knob, "x", 23, 1000)
        }

        function test_checkbox() {
            const box = createTemporaryObject(checkbox, host)
            compare(box.width, 22)
            colorIs(box.indicator.color, c.cardFill, "off fill")
            colorIs(box.indicator.border.color, c.checkboxBorder, "off border")
            verify(!box.indicator.children[0].visible)
            mouseClick(box)
            verify(box.checked)
            colorIs(box.indicator.color, c.lime, "on fill")
            colorIs(box.indicator.border.color, c.lime, "on border")
            verify(box.indicator.children[0].visible)
            colorIs(box.indicator.children[0].color, c.limeText, "mark")

            const disabled = createTemporaryObject(checkbox, host, { enabled: false, x: 40 })
            colorIs(disabled.indicator.border.color, c.checkboxDisabled, "disabled border")
            compare(cursorOf(disabled), Qt.ArrowCursor)
            mouseClick(disabled)
            verify(!disabled.checked)
        }
    }
}
