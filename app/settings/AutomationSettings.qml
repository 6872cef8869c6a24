import QtQuick
import QtQuick.Layouts
import Sorvane

// The automation group: what the application does without being asked.
SettingsGroup {
    id: group

    required property SettingsPresenter presenter
    // The software-update wrapper; without one, or without a controller, there is nothing to switch.
    property var updates: null
    readonly property bool canCheck: updates !== null && updates.canCheck

    groupName: "automation"

    Card {
        background: Color.cardFill
        padding: 6

        SettingControlRow {
            symbol: "calendar"
            title: group.model.t.string("settings.schedule")

            SettingsPicker {
                objectName: "schedulePicker"
                options: group.presenter.scheduleOptions
                selection: group.model.monitor.schedule
                onSelect: value => group.model.monitor.schedule = value
            }
        }
        RowDivider {}
        SettingSwitchRow {
            objectName: "menuBarRow"
            // Where nothing shows tray icons the switch would change nothing; it says why instead.
            enabled: group.model.menuBarUnavailableReason === ""
            opacity: enabled ? 1 : 0.5
            symbol: "menubar.rectangle"
            title: group.model.t.string("settings.menuBar")
            detail: group.model.menuBarUnavailableReason
            value: enabled && group.model.menuBarEnabled
            onFlipped: wanted => group.model.menuBarEnabled = wanted
        }
        RowDivider {}
        SettingSwitchRow {
            objectName: "alertsRow"
            symbol: "bell"
            title: group.model.t.string("settings.alerts")
            value: group.model.monitor.menuAlertsEnabled
            onFlipped: wanted => group.model.monitor.menuAlertsEnabled = wanted
        }
        RowDivider {}
        SettingSwitchRow {
            objectName: "updatesRow"
            enabled: group.canCheck
            opacity: enabled ? 1 : 0.5
            symbol: "arrow.down.circle"
            title: group.model.t.string("settings.updates")
            value: group.canCheck && group.updates.automaticallyChecks
            onFlipped: wanted => {
                if (group.canCheck)
                    group.updates.automaticallyChecks = wanted
            }
        }
        RowDivider {}
        SettingSwitchRow {
            objectName: "openAtLoginRow"
            symbol: "power"
            title: group.model.t.string("settings.openAtLogin")
            value: group.model.openAtLogin
            onFlipped: wanted => group.model.openAtLogin = wanted
        }
    }
}
