import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// Junk group rows over the junk model of the test's home (two caches free, one held by a running
// application, and a log to check first): open and closed, switched off, an item ignored, and a look in
// both schemes written to "junkrow-light.png" and "junkrow-dark.png" in the build folder.
Item {
    id: root

    width: 760
    height: 520

    Item {
        id: lightHost

        anchors.fill: parent
        Environment.colorScheme: Environment.Light
    }
    Item {
        id: darkHost

        anchors.fill: parent
        Environment.colorScheme: Environment.Dark
    }

    Component {
        id: list

        Item {
            property alias caches: caches
            property alias logs: logs

            anchors.fill: parent

            AppBackground {
                anchors.fill: parent
            }
            GlassList {
                x: 24
                y: 24
                width: parent.width - 48

                JunkGroupRow {
                    id: caches

                    ruleId: "test.caches"
                    fraction: 1
                    open: true
                    onToggleRequested: open = !open
                }
                RowDivider {}
                JunkGroupRow {
                    id: logs

                    ruleId: "test.logs"
                    fraction: 0.2
                }
            }
        }
    }

    SignalSpy {
        id: toggles

        signalName: "toggleRequested"
    }

    TestCase {
        name: "JunkRow"
        when: windowShown

        readonly property var junk: appModel.junk

        function initTestCase() {
            Appearance.reduceMotion = true
            junk.startScan()
            tryCompare(junk, "scanPhase", "done", 5000)
        }

        function item(row, name) {
            return findChild(row, "item:" + junk.home + "/.cache/" + name)
        }

        function test_openRowListsItsItemsAndTheTitleClosesIt() {
            const rows = createTemporaryObject(list, lightHost)
            const caches = rows.caches
            compare(findChild(caches, "title").text, "Application caches")
            verify(!findChild(caches, "checkFirst").visible)
            verify(findChild(rows.logs, "checkFirst").visible)
            compare(findChild(rows.logs, "checkFirst").text, "Check first")
            verify(item(caches, "alpha") !== null)
            compare(findChild(item(caches, "alpha"), "path").text, "~/.cache/alpha")
            // Held by a running application: unticked and fixed.
            const busy = findChild(item(caches, "busyapp"), "itemCheckbox")
            verify(!busy.checked)
            verify(!busy.enabled)
            verify(!findChild(caches, "more").visible)
            compare(findChild(caches, "barFill").width, 72)

            toggles.target = caches
            mouseClick(findChild(caches, "titleButton"))
            compare(toggles.count, 1)
            verify(!caches.open)
            compare(item(caches, "alpha"), null)
            compare(findChild(caches, "chevron").rotation, -90)
        }

        function test_switchingTheGroupOffDimsItAndFreezesItsTicks() {
            const caches = createTemporaryObject(list, lightHost).caches
            const alphaBox = findChild(item(caches, "alpha"), "itemCheckbox")
            verify(alphaBox.enabled)
            const groupSwitch = findChild(caches, "groupSwitch")
            verify(groupSwitch.checked)

            mouseClick(groupSwitch)
            verify(!groupSwitch.checked)
            compare(findChild(caches, "groupIcon").opacity, 0.75)
            compare(caches.opacity, 1)
            verify(!alphaBox.enabled)
            verify(alphaBox.checked)
            verify(Qt.colorEqual(findChild(caches, "barFill").color, Color.accentMuted))

            mouseClick(groupSwitch)
            verify(groupSwitch.checked)
            compare(findChild(caches, "groupIcon").opacity, 1)
            verify(alphaBox.enabled)
        }

        function test_untickingAnItemGoesThroughTheModel() {
            const caches = createTemporaryObject(list, lightHost).caches
            const before = junk.selectedBytes
            const box = findChild(item(caches, "alpha"), "itemCheckbox")
            mouseClick(box)
            verify(!box.checked)
            verify(junk.selectedBytes < before)
            mouseClick(box)
            verify(box.checked)
            compare(junk.selectedBytes, before)
        }

        function test_screenshots_data() {
            return [
                { tag: "light", host: lightHost },
                { tag: "dark", host: darkHost },
            ]
        }

        function test_screenshots(data) {
            const rows = createTemporaryObject(list, data.host)
            verify(item(rows.caches, "alpha") !== null)
            waitForRendering(root)
            grabImage(root).save(screenshotFolder + "/junkrow-" + data.tag + ".png")
        }

        // Last: the ignore list outlives the test.
        function test_zz_ignoringAnItemTakesItOutOfTheRow() {
            const caches = createTemporaryObject(list, lightHost).caches
            const beta = item(caches, "beta")
            verify(beta !== null)
            mouseClick(findChild(beta, "ignoreButton"))
            tryVerify(() => item(caches, "beta") === null)
            verify(item(caches, "alpha") !== null)
            verify(appModel.ignoredPaths.indexOf(junk.home + "/.cache/beta") >= 0)
        }
    }
}
