import QtQuick
import QtQuick.Layouts
import Sorvane

// One privacy rule: its tile, title and explanation, the size of what it found, and its control: a switch that selects it, or a
// button that quits the browser holding its traces.
Item {
    id: root

    // The presenter's row: { id, title, explanation, size, symbol, control, quitLabel, selected }.
    required property var row
    required property QtObject presenter

    objectName: "privacyRow." + row.id
    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 40

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 20
        anchors.bottomMargin: 20
        spacing: 16

        IconTile {
            systemName: root.row.symbol
            size: 38
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            KitText {
                Layout.fillWidth: true
                text: root.row.title
                textFormat: Text.PlainText
                size: 15
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KitText {
                Layout.fillWidth: true
                text: root.row.explanation
                textFormat: Text.PlainText
                size: 11.5
                weight: Font.Medium
                color: Color.inkTertiary
                wrapMode: Text.Wrap
            }
        }
        KitText {
            objectName: "size"
            visible: text !== ""
            text: root.row.size
            textFormat: Text.PlainText
            size: 13.5
            weight: Font.Bold
            color: Color.inkSecondary
        }
        SecondaryButton {
            objectName: "quit"
            visible: root.row.control === "quit"
            text: root.row.quitLabel
            Accessible.name: text
            onClicked: root.presenter.quit(root.row.id)
        }
        PillToggle {
            objectName: "switch"
            visible: root.row.control === "switch"
            Layout.preferredWidth: 48
            Accessible.name: root.row.title
            checked: root.row.selected
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => root.row.selected)
                root.presenter.setSelected(root.row.id, wanted)
            }
        }
    }
}
