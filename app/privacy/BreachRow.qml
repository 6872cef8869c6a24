import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One breach: its monogram, title and first data classes, the password tag and the year; its domain as
// hover help.
Item {
    id: root

    // The presenter's row: { id, title, monogram, classes, passwords, year, domain }.
    required property var row
    // The password tag's text.
    required property string passwordTag

    objectName: "breachRow." + row.id
    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 20

    HoverHandler {
        id: hover
    }
    Controls.ToolTip.text: root.row.domain
    Controls.ToolTip.visible: hover.hovered && root.row.domain !== ""
    Controls.ToolTip.delay: 600
    // Removed or unloaded, it cancels its pending tip, which would open nowhere.
    Component.onDestruction: Controls.ToolTip.hide()

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 14

        Item {
            implicitWidth: 36
            implicitHeight: 36
            Accessible.ignored: true

            GlassBackground {
                anchors.fill: parent
                radius: 11
                fill: Color.cardFill
            }
            Rectangle {
                anchors.fill: parent
                radius: 11
                color: "transparent"
                border.width: 1
                border.color: Color.cardEdge
            }
            KitText {
                objectName: "monogram"
                anchors.centerIn: parent
                text: root.row.monogram
                size: 15
                weight: Fonts.heavy
                color: Color.accentText
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            KitText {
                Layout.fillWidth: true
                text: root.row.title
                size: 14
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KitText {
                objectName: "classes"
                Layout.fillWidth: true
                text: root.row.classes
                size: 12
                weight: Font.Medium
                color: Color.inkTertiary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Pill {
            objectName: "passwordTag"
            visible: root.row.passwords
            text: root.passwordTag
            tone: Pill.Tone.Warning
        }
        KitText {
            objectName: "year"
            text: root.row.year
            size: 13
            weight: Font.Bold
            color: Color.inkSecondary
        }
    }
}
