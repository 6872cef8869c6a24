import QtQuick
import QtQuick.Layouts
import Sorvane

// The general group: interface language, appearance, Full Disk Access and the helper, with the approval
// strip while the system holds the helper back.
SettingsGroup {
    id: group

    required property SettingsPresenter presenter

    groupName: "general"

    Card {
        background: Color.cardFill
        padding: 6

        SettingControlRow {
            symbol: "globe"
            title: group.model.t.string("settings.language")

            SettingsPicker {
                objectName: "languagePicker"
                options: group.presenter.languageOptions
                selection: group.model.language
                onSelect: value => group.model.language = value
            }
        }
        RowDivider {}
        SettingControlRow {
            symbol: "circle.lefthalf.filled"
            title: group.model.t.string("settings.theme")

            SettingsPicker {
                objectName: "themePicker"
                options: group.presenter.themeOptions
                selection: group.model.theme
                onSelect: value => group.model.theme = value
            }
        }
        RowDivider {}
        SettingControlRow {
            symbol: "lock.open"
            title: group.model.t.string("settings.fda")
            detail: group.model.t.string("settings.fdaDetail")

            ButtonLabel {
                objectName: "fullDiskAccessOn"
                visible: group.model.hasFullDiskAccess
                text: group.model.t.string("common.on")
                symbol: "checkmark.circle.fill"
                size: 13
                weight: Font.Bold
                color: Color.accentGlyph
            }
            SecondaryButton {
                objectName: "grantFullDiskAccess"
                visible: !group.model.hasFullDiskAccess
                text: group.model.t.string("home.fda.action")
                onClicked: group.model.openFullDiskAccessSettings()
            }
        }
        RowDivider {}
        SettingSwitchRow {
            objectName: "helperRow"
            symbol: "lock.shield"
            title: group.model.t.string("settings.helper")
            detail: group.presenter.helperDetail
            value: group.presenter.helperOn
            enabled: group.presenter.helperSwitchable
            onFlipped: wanted => group.model.setHelperEnabled(wanted)
        }
        KitText {
            objectName: "helperProblem"
            Layout.fillWidth: true
            // Under the row's title: its 20-pt inset, 36-pt icon and 14-pt gap.
            Layout.leftMargin: 70
            Layout.rightMargin: 20
            Layout.topMargin: -12
            Layout.bottomMargin: 16
            visible: text !== ""
            text: group.presenter.helperProblem
            textFormat: Text.PlainText
            size: 12
            weight: Font.Medium
            color: Color.inkTertiary
            wrapMode: Text.Wrap
        }
        RowLayout {
            objectName: "approvalStrip"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.rightMargin: 18
            Layout.bottomMargin: 16
            visible: group.presenter.approvalPending
            spacing: 12

            Pill {
                text: group.model.t.string("settings.helperPending")
                tone: Pill.Tone.Warning
            }
            // Selectable, so an administrator can copy it into a terminal.
            TextEdit {
                objectName: "approvalCommand"
                Layout.fillWidth: true
                text: group.presenter.approvalCommand
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font.family: "monospace"
                font.pixelSize: 13
                color: Color.ink
                selectionColor: Color.accentMuted
            }
        }
    }
}
