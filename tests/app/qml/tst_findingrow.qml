import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// Finding rows over stand-in presenters in the light and the dark scheme, written to "finding-rows.png" in
// the build folder for a look by eye.
Item {
    id: root

    width: 1400
    height: 420

    component Stand: QtObject {
        property string symbol: "trash"
        property string title: "Junk files"
        property string detail: ""
        property string valueText: "1.5 GB"
        property string actionLabel: "Clean Up"
        property string tone: "plain"
        property bool active: true
        property bool checkable: true
        property string doneText: "Done"
        property string ignoreText: "Ignore"
        property string unignoreText: "Unignore"
        property int actions: 0

        function performAction() { actions++ }
    }

    component Rows: ColumnLayout {
        width: 700
        spacing: 0

        FindingRow {
            objectName: "junk"
            showsCheckbox: true
            presenter: Stand {}
        }
        FindingRow {
            objectName: "disk"
            showsCheckbox: true
            presenter: Stand { symbol: "internaldrive"; title: "Your startup disk is failing"; valueText: ""; tone: "critical"; checkable: false }
        }
        FindingRow {
            objectName: "wifi"
            showsCheckbox: true
            presenter: Stand { symbol: "wifi.exclamationmark"; title: "“Cafe” isn't secure"; detail: "This network uses weak, outdated encryption."; valueText: ""; tone: "warning"; checkable: false }
        }
        FindingRow {
            objectName: "done"
            showsCheckbox: true
            done: true
            presenter: Stand { symbol: "checkmark"; title: "1 broken startup item"; detail: "It points to a program that no longer exists."; active: false; checkable: false }
        }
        FindingRow {
            objectName: "ignored"
            showsCheckbox: true
            ignored: true
            presenter: Stand { symbol: "internaldrive"; title: "Your startup disk needs attention"; detail: "Ignored"; active: false; checkable: false }
        }
    }

    Rows {
        id: light

        Environment.colorScheme: Environment.Light
    }
    Rectangle {
        x: 700
        width: 700
        height: root.height
        color: Color.canvas
        Environment.colorScheme: Environment.Dark

        Rows {}
    }

    TestCase {
        name: "FindingRow"
        when: windowShown

        function initTestCase() {
            Appearance.reduceMotion = true
        }

        function row(name) { return findChild(light, name) }
        function shown(item, name) { return findChild(item, name).visible }

        function test_trailingPart() {
            verify(shown(row("junk"), "trailing") && shown(row("junk"), "value"))
            verify(!shown(row("junk"), "donePill") && !shown(row("junk"), "unignore"))
            verify(shown(row("done"), "donePill") && !shown(row("done"), "unignore") && !shown(row("done"), "trailing"))
            verify(shown(row("ignored"), "unignore") && !shown(row("ignored"), "donePill"))
            verify(shown(row("disk"), "trailing") && !shown(row("disk"), "value"))
        }

        function test_checkboxOrPlaceholder() {
            verify(shown(row("junk"), "checkbox"))
            for (const name of ["disk", "done", "ignored"]) {
                verify(shown(row(name), "checkColumn"), name)
                verify(!shown(row(name), "checkbox"), name)
            }
            const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'checkToggled' }", root)
            spy.target = row("junk")
            mouseClick(findChild(row("junk"), "checkbox"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], false)
        }

        function test_tapOnlyWhenActive() {
            const junk = row("junk")
            const before = junk.presenter.actions
            mouseClick(junk, junk.width / 2, junk.height / 2)
            compare(junk.presenter.actions, before + 1)
            const done = row("done")
            mouseClick(done, done.width / 2, done.height / 2)
            compare(done.presenter.actions, 0)
            compare(done.opacity, 0.7)
        }

        function test_keysOnlyOnActiveRows() {
            const junk = row("junk")
            const before = junk.presenter.actions
            junk.forceActiveFocus(Qt.TabFocusReason)
            verify(findChild(junk, "focusRing").visible)
            keyClick(Qt.Key_Return)
            keyClick(Qt.Key_Space)
            compare(junk.presenter.actions, before + 2)
            // Keys held with control go on to the window's shortcuts.
            keyClick(Qt.Key_Return, Qt.ControlModifier)
            compare(junk.presenter.actions, before + 2)
            verify(junk.activeFocusOnTab)
            verify(!row("done").activeFocusOnTab)
        }

        function test_screenshot() {
            waitForRendering(root)
            const image = grabImage(root)
            verify(image.width === root.width)
            image.save(screenshotFolder + "/finding-rows.png")
        }
    }
}
