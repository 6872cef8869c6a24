import QtQuick
import QtTest
import Sorvane

// The disk-health screen over stand-in readings, in the light and the dark scheme side by side, written to
// "disk-health.png" in the build folder for a look by eye.
Item {
    id: root

    width: 1560
    height: 1560

    // The presenter's members, with the texts it would derive.
    component Readings: QtObject {
        property var t: ({ string: key => key })
        property bool hasDrive: true
        property bool hasProblem: true
        property string statusDot: "critical"
        property string caption: "Root · Samsung SSD 980 PRO 1TB · 1 TB"
        property string verdict: "Issues"
        property string detail: "It has reached its wear limit. It switched to read-only. Back up your files."
        property var driveTiles: [
            { title: "Temperature", value: "41 °C", note: "Normal", warning: false, first: true },
            { title: "Lifespan used", value: "83%", note: "Worn", warning: false, first: false },
            { title: "Powered on", value: "12,480 hours", note: "About 520 days", warning: false, first: false },
            { title: "Free", value: "40 GB", note: "8% of 500 GB", warning: true, first: false }
        ]
        property bool showsPurgeable: true
        property string purgeableTitle: "3.2 GB purgeable"
        property string purgeableHelp: "Includes 2 local snapshots."
        property bool showsFreeButton: true
        property bool freeing: false
        property bool hasBattery: true
        property bool batteryNormal: false
        property string batteryPill: "Service recommended"
        property var batteryTiles: [
            { title: "Capacity", value: "78%", note: "", warning: true, first: true },
            { title: "Cycles", value: "1,234", note: "of 1,000", warning: false, first: false },
            { title: "Temperature", value: "31 °C", note: "", warning: false, first: false },
            { title: "Charge", value: "100%", note: "Charging", warning: false, first: false }
        ]
        property bool showsWiFi: true
        property bool wifiSafe: false
        property string wifiTitle: "Cafe Guest"
        property string wifiDetail: "This network uses weak, outdated encryption."
        property var otherDrives: [
            { id: "/media/backup", name: "Backup", capacity: "2 TB", symbol: "externaldrive" },
            { id: "/data", name: "Data", capacity: "1 TB", symbol: "internaldrive" }
        ]
        property bool diskWarnings: true
        property int refreshes: 0
        property int wifiReads: 0
        property int frees: 0
        property int settingsOpened: 0

        function refresh() { refreshes++ }
        function refreshWiFi() { wifiReads++ }
        function freePurgeable() { frees++ }
        function openWiFiSettings() { settingsOpened++ }
    }

    Readings { id: full }
    Readings { id: fullDark }
    Readings {
        id: empty

        hasDrive: false
        showsPurgeable: false
        hasBattery: false
        showsWiFi: false
        otherDrives: []
    }

    Row {
        Item {
            width: 780
            height: root.height
            clip: true
            Environment.colorScheme: Environment.Light

            AppBackground { anchors.fill: parent }
            DiskHealthView {
                id: light

                anchors.fill: parent
                readings: full
            }
        }
        Item {
            width: 780
            height: root.height
            clip: true
            Environment.colorScheme: Environment.Dark

            AppBackground { anchors.fill: parent }
            DiskHealthView {
                anchors.fill: parent
                readings: fullDark
            }
        }
    }

    Component {
        id: emptyView

        DiskHealthView {
            width: 780
            height: 1200
            readings: empty
        }
    }

    TestCase {
        name: "DiskHealth"
        when: windowShown

        function initTestCase() {
            Appearance.reduceMotion = true
        }

        function shown(parent, name) {
            const item = findChild(parent, name)
            return item !== null && item.visible
        }

        function test_sectionsWithReadings() {
            verify(!shown(light, "checking"))
            for (const name of ["status", "driveTiles", "purgeable", "freePurgeable", "battery", "wifi",
                                "wifiSettings", "othersList", "diskWarnings"]) {
                verify(shown(light, name), name)
            }
            verify(!shown(light, "othersEmpty"))
            verify(!shown(light, "wifiSafe"))
            compare(findChild(light, "wifiIcon").systemName, "wifi.exclamationmark")
            compare(findChild(light, "verdict").color, Color.critical)
        }

        function test_onlyTheFirstTileHasNoSeparator() {
            const row = findChild(light, "driveTiles")
            const separators = []
            for (let i = 0; i < 4; ++i) {
                const tile = row.children[1].children[i]
                separators.push(findChild(tile, "separator").visible)
            }
            compare(separators, [false, true, true, true])
        }

        function test_withoutReadings() {
            const view = createTemporaryObject(emptyView, root)
            verify(shown(view, "checking"))
            for (const name of ["status", "driveTiles", "purgeable", "battery", "wifi", "othersList"])
                verify(!shown(view, name), name)
            verify(shown(view, "othersEmpty"))
            verify(shown(view, "diskWarnings"))
            compare(empty.wifiReads, 0) // no section, no read of its own
        }

        function test_actions() {
            verify(full.refreshes >= 1)
            verify(full.wifiReads >= 1)
            const free = findChild(light, "freePurgeable")
            mouseClick(free)
            compare(full.frees, 1)
            full.freeing = true
            verify(!findChild(light, "freePurgeable").enabled)
            full.freeing = false
            mouseClick(findChild(light, "wifiSettings"))
            compare(full.settingsOpened, 1)
            const toggle = findChild(light, "diskWarnings")
            mouseClick(toggle, toggle.width - 20, toggle.height / 2)
            compare(full.diskWarnings, false)
            full.diskWarnings = true
            verify(toggle.checked)
        }

        function test_screenshot() {
            waitForRendering(root)
            const image = grabImage(root)
            verify(image.width === root.width)
            image.save(screenshotFolder + "/disk-health.png")
        }
    }
}
