import QtQuick
import QtQuick.Layouts
import Sorvane

// The ignore list: every ignored path, with a button that stops ignoring it.
SettingsSheet {
    id: sheet

    titleKey: "settings.ignored"
    emptyKey: "settings.ignoredEmpty"
    empty: rows.empty
    width: 560
    height: 420

    IgnoredListModel {
        id: rows

        model: sheet.model
    }

    SheetList {
        objectName: "ignoredList"
        model: rows
        spacing: 6

        delegate: RowLayout {
            required property int index
            required property string shownPath

            width: ListView.view.width - ListView.view.rightMargin

            Text {
                Layout.fillWidth: true
                text: shownPath
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 12
                color: Color.ink
                elide: Text.ElideMiddle
                maximumLineCount: 1
            }
            SecondaryButton {
                objectName: "unignore"
                text: sheet.model.t.string("settings.unignore")
                onClicked: rows.unignore(index)
            }
        }
    }
}
