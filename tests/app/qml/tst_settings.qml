import QtQuick
import QtTest
import Sorvane

// The settings screen and its two sheets on real application models (temporary homes and settings
// files): what each row shows, that flipping and picking reach the model and its file, and the sheets'
// lists. Writes "settings.png" and "settings-sheets.png" into the build folder for a look by eye.
Item {
    id: root

    width: 1800
    height: 1500

    Item {
        id: lightHost

        width: 900
        height: root.height
        Environment.colorScheme: Environment.Light

        AppBackground {
            anchors.fill: parent
        }
    }
    Item {
        id: darkHost

        x: 900
        width: 900
        height: root.height
        Environment.colorScheme: Environment.Dark

        AppBackground {
            anchors.fill: parent
        }
    }

    Component {
        id: viewComponent

        SettingsView {
            anchors.fill: parent
        }
    }
    Component {
        id: updaterStandIn

        QtObject {
            property bool canCheck: true
            property bool automaticallyChecks: false
            property int checks: 0

            function checkForUpdates() {
                checks += 1
            }
        }
    }
    Component {
        id: spyComponent

        SignalSpy {}
    }

    TestCase {
        name: "Settings"
        when: windowShown

        property var model

        function makeView(host, properties) {
            model = harness.newModel()
            const view = createTemporaryObject(viewComponent, host || lightHost,
                                               Object.assign({ model: model }, properties || {}))
            verify(view)
            waitForRendering(view)
            return view
        }

        function segment(view, picker, value) {
            return findChild(findChild(view, picker), "segment-" + value)
        }

        function toggleOf(view, row) {
            return findChild(view, row).toggle
        }

        function test_pickersWriteOnlyAChange() {
            const view = makeView()
            const dark = segment(view, "themePicker", "dark")
            const system = segment(view, "themePicker", "system")
            verify(system.selected)
            const applied = createTemporaryObject(spyComponent, root, { target: model, signalName: "appearanceRequested" })

            mouseClick(dark)
            compare(model.theme, "dark")
            compare(harness.storedSetting("theme"), "dark")
            verify(dark.selected && !system.selected)
            const pill = findChild(findChild(view, "themePicker"), "pill")
            // The check mark moves with the selection, so the segments settle first.
            tryVerify(() => Math.abs(pill.x - dark.x) < 0.5 && Math.abs(pill.width - dark.width) < 0.5, 2000)
            compare(applied.count, 1)

            // The selected segment asks for nothing, so nothing is written or applied.
            mouseClick(dark)
            compare(applied.count, 1)

            // A new language relabels the screen at once, the language picker's own segments included.
            const englishLight = segment(view, "themePicker", "light").text
            mouseClick(segment(view, "languagePicker", "zh-Hans"))
            compare(harness.storedSetting("language"), "zh-Hans")
            const light = segment(view, "themePicker", "light")
            compare(light.text, model.t.string("theme.light"))
            verify(light.text !== englishLight)
            compare(segment(view, "languagePicker", "system").text, model.t.string("language.system"))
            verify(segment(view, "languagePicker", "zh-Hans").selected)

            // The schedule belongs to the monitor model, which stores it.
            compare(model.monitor.schedule, "weekly")
            mouseClick(segment(view, "schedulePicker", "off"))
            compare(model.monitor.schedule, "off")
            compare(harness.storedSetting("schedule"), "off")
            mouseClick(segment(view, "schedulePicker", "daily"))
            compare(harness.storedSetting("schedule"), "daily")
        }

        function test_segmentsTakePressesInsideTheirCapsule() {
            const view = makeView()
            const dark = segment(view, "themePicker", "dark")
            mouseClick(dark, 1, 1)
            compare(model.theme, "system")
            mouseClick(dark, dark.width / 2, 1)
            compare(model.theme, "dark")
        }

        function test_switchesWriteTheModelAndTheFile() {
            const view = makeView()
            const trash = toggleOf(view, "trashFirstRow")
            verify(trash.checked)
            mouseClick(trash)
            compare(model.trashFirst, false)
            compare(harness.storedSetting("trashFirst"), false)
            compare(trash.checked, false)

            mouseClick(toggleOf(view, "dryRunRow"))
            compare(model.dryRun, true)
            compare(harness.storedSetting("dryRun"), true)

            mouseClick(toggleOf(view, "menuBarRow"))
            compare(model.menuBarEnabled, false)
            compare(harness.storedSetting("menuBarEnabled"), false)

            const alerts = toggleOf(view, "alertsRow")
            verify(alerts.checked)
            mouseClick(alerts)
            compare(model.monitor.menuAlertsEnabled, false)
            compare(harness.storedSetting("menuAlertsEnabled"), false)
            compare(alerts.checked, false)

            const login = toggleOf(view, "openAtLoginRow")
            verify(!login.checked)
            mouseClick(login)
            compare(model.openAtLogin, true)
            verify(harness.loginItemEnabled())
            compare(login.checked, true)
        }

        function test_updateControlsNeedAController() {
            const without = makeView()
            const row = findChild(without, "updatesRow")
            verify(!row.enabled)
            mouseClick(row.toggle)
            verify(!row.toggle.checked)
            verify(!findChild(without, "checkUpdates").enabled)

            const updater = createTemporaryObject(updaterStandIn, root)
            const view = makeView(lightHost, { updates: updater })
            const toggle = toggleOf(view, "updatesRow")
            verify(toggle.enabled && !toggle.checked)
            mouseClick(toggle)
            verify(updater.automaticallyChecks)
            verify(toggle.checked)
            mouseClick(findChild(view, "checkUpdates"))
            compare(updater.checks, 1)
        }

        function test_helperSwitchFollowsTheStatus() {
            const view = makeView()
            const row = findChild(view, "helperRow")
            const strip = findChild(view, "approvalStrip")
            verify(!row.toggle.checked)
            compare(row.detail, model.t.string("settings.helperDetail"))

            // A helper that does not answer is off; the system's words go to the log, and the screen says
            // in the person's language that it will ask again.
            harness.setHelperStatus("unavailable", "Unit not found.")
            model.refreshStatus()
            tryCompare(row, "detail", model.t.string("settings.helperUnavailable"))
            verify(!row.toggle.checked)
            compare(findChild(view, "helperProblem").text, model.t.string("settings.helperUnknown"))
            verify(!strip.visible)

            // Without systemd the helper cannot run: the row says so and its switch offers nothing.
            harness.setHelperStatus("unsupported", "System has not been booted with systemd")
            model.refreshStatus()
            tryCompare(row, "detail", model.t.string("helper.noSystemd"))
            verify(!row.enabled)
            verify(findChild(row.toggle, "track").opacity < 0.5)
            verify(!findChild(view, "helperProblem").visible)
            mouseClick(row.toggle)
            verify(!row.toggle.checked)
            compare(harness.helperCalls().indexOf("register"), -1)

            harness.setHelperStatus("unavailable", "Unit not found.")
            model.refreshStatus()
            tryCompare(row, "enabled", true)

            // Switching on registers anew; switching off unregisters.
            mouseClick(row.toggle)
            tryCompare(row.toggle, "checked", true)
            mouseClick(row.toggle)
            tryCompare(row.toggle, "checked", false)
            compare(harness.helperCalls(), ["register", "unregister"])

            harness.setHelperStatus("requiresApproval")
            model.refreshStatus()
            tryCompare(strip, "visible", true)
            compare(row.detail, model.t.string("helper.approve"))
            // The command an administrator runs; nothing opens the desktop's startup settings.
            compare(findChild(strip, "approvalCommand").text, "systemctl unmask --now sorvane-helper.socket")
            verify(!findChild(strip, "openLoginItems"))
        }

        function test_ignoredSheet_data() {
            return [{ tag: "light", host: lightHost, dark: false }, { tag: "dark", host: darkHost, dark: true }]
        }

        function test_ignoredSheet(data) {
            const view = makeView(data.host)
            harness.writeIgnored([harness.home() + "/Library/Caches/x", "/b", "/a"])
            compare(findChild(view, "ignoredCount").text, "3")

            mouseClick(findChild(view, "manageIgnored"))
            const sheet = findChild(view, "ignoredSheet")
            tryCompare(sheet, "opened", true)
            compare(sheet.contentItem.Environment.dark, data.dark)
            compare(sheet.width, 560)
            compare(sheet.height, 420)
            const list = findChild(sheet.contentItem, "ignoredList")
            compare(list.count, 3)
            verify(!findChild(sheet.contentItem, "emptyText").visible)
            compare(list.itemAtIndex(0).shownPath, "/a")
            compare(list.itemAtIndex(2).shownPath, "~/Library/Caches/x")

            mouseClick(findChild(list.itemAtIndex(0), "unignore"))
            compare(harness.ignoredOnDisk().sort(), [harness.home() + "/Library/Caches/x", "/b"].sort())
            tryCompare(list, "count", 2)
            compare(findChild(view, "ignoredCount").text, "2")

            mouseClick(findChild(sheet.contentItem, "done"))
            tryCompare(view, "showIgnored", false)
            tryCompare(sheet, "visible", false)
        }

        function test_logSheet_data() {
            return test_ignoredSheet_data()
        }

        function test_logSheet(data) {
            const view = makeView(data.host)
            mouseClick(findChild(view, "showLog"))
            const sheet = findChild(view, "logSheet")
            tryCompare(sheet, "opened", true)
            compare(sheet.contentItem.Environment.dark, data.dark)
            verify(findChild(sheet.contentItem, "emptyText").visible)
            keyClick(Qt.Key_Escape)
            tryCompare(view, "showLog", false)

            harness.appendLog("junk", 12, 1500000, 0, false)
            harness.appendLog("uninstall", 3, 0, 1, true)
            harness.appendLog("privacy", 1234, 2000000000, 2, false)
            mouseClick(findChild(view, "showLog"))
            tryCompare(sheet, "opened", true)
            const list = findChild(sheet.contentItem, "logList")
            compare(list.count, 3)
            verify(!findChild(sheet.contentItem, "emptyText").visible)
            compare(list.itemAtIndex(0).kindText, model.t.string("log.kind.privacy"))
            verify(list.itemAtIndex(0).summary.indexOf("1,234") >= 0)
            verify(findChild(list.itemAtIndex(1), "dryRunPill").visible)
            verify(!findChild(list.itemAtIndex(0), "dryRunPill").visible)
            compare(sheet.width, 620)
            compare(sheet.height, 460)
        }

        function test_screenshot() {
            const light = makeView(lightHost)
            harness.writeIgnored([harness.home() + "/Library/Caches/x", "/srv/data"])
            harness.setHelperStatus("requiresApproval")
            light.model.refreshStatus()
            const dark = makeView(darkHost)
            dark.model.dryRun = true
            tryCompare(findChild(light, "approvalStrip"), "visible", true)
            wait(500) // the switches' slides
            waitForRendering(root)
            grabImage(root).save(screenshotFolder + "/settings.png")

            light.showIgnored = true
            tryCompare(findChild(light, "ignoredSheet"), "opened", true)
            wait(400)
            grabImage(root.Window.contentItem).save(screenshotFolder + "/settings-ignored.png")
            light.showIgnored = false

            harness.appendLog("junk", 12, 1500000, 0, false)
            harness.appendLog("uninstall", 3, 0, 1, true)
            dark.showLog = true
            tryCompare(findChild(dark, "logSheet"), "opened", true)
            wait(400)
            grabImage(root.Window.contentItem).save(screenshotFolder + "/settings-log.png")
        }
    }
}
