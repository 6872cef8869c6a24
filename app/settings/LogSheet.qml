import QtQuick
import QtQuick.Layouts
import Sorvane

// The activity log, newest first, read from its file each time the sheet opens.
SettingsSheet {
    id: sheet

    titleKey: "settings.log"
    emptyKey: "settings.logEmpty"
    empty: rows.empty
    width: 620
    height: 460

    onAboutToShow: rows.reload()

    ActivityLogListModel {
        id: rows

        model: sheet.model
    }

    SheetList {
        objectName: "logList"
        model: rows
        spacing: 8

        delegate: Item {
            required property string dateText
            required property string kindText
            required property string summary
            required property bool dryRun

            width: ListView.view.width - ListView.view.rightMargin
            implicitHeight: line.implicitHeight + 20

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Color.subtleFill
            }
            RowLayout {
                id: line

                x: 10
                y: 10
                width: parent.width - 20

                KitText {
                    text: dateText
                    size: 13
                    weight: Font.DemiBold
                }
                KitText {
                    text: kindText
                    size: 13
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
                Pill {
                    objectName: "dryRunPill"
                    visible: dryRun
                    text: sheet.model.t.string("settings.dryRun")
                    tone: Pill.Tone.Warning
                }
                // A clean-up that both deleted and trashed says so at length: it wraps within the row.
                KitText {
                    objectName: "summary"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    horizontalAlignment: Text.AlignRight
                    text: summary
                    size: 13
                    weight: Font.Medium
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
