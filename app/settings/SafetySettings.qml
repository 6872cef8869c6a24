import QtQuick
import QtQuick.Layouts
import Sorvane

// The safety group: how careful every clean-up is, and the ways into the ignore list and the log.
SettingsGroup {
    id: group

    required property SettingsPresenter presenter
    signal manageIgnored
    signal showLog

    groupName: "safety"

    Card {
        background: Color.cardFill
        padding: 6

        SettingSwitchRow {
            objectName: "trashFirstRow"
            symbol: "trash"
            title: group.model.t.string("settings.trashFirst")
            value: group.model.trashFirst
            onFlipped: wanted => group.model.trashFirst = wanted
        }
        RowDivider {}
        SettingSwitchRow {
            objectName: "dryRunRow"
            symbol: "testtube.2"
            title: group.model.t.string("settings.dryRun")
            detail: group.model.t.string("settings.dryRunDetail")
            value: group.model.dryRun
            onFlipped: wanted => group.model.dryRun = wanted
        }
        RowDivider {}
        SettingControlRow {
            symbol: "eye.slash"
            title: group.model.t.string("settings.ignored")

            KitText {
                objectName: "ignoredCount"
                text: group.presenter.ignoredCount
                size: 13
                weight: Font.Medium
                color: Color.inkTertiary
            }
            SecondaryButton {
                objectName: "manageIgnored"
                text: group.model.t.string("settings.manage")
                onClicked: group.manageIgnored()
            }
        }
        RowDivider {}
        SettingControlRow {
            symbol: "list.bullet.rectangle"
            title: group.model.t.string("settings.log")

            SecondaryButton {
                objectName: "showLog"
                text: group.model.t.string("settings.show")
                onClicked: group.showLog()
            }
        }
    }
}
