import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One extension: its symbol, name and where it lives, and its one control. Dimmed while off; the identifier
// and path show on hover.
Item {
    id: root

    // The presenter's row: { id, name, subtitle, tooltip, control, on, dimmed }.
    required property var row
    required property QtObject presenter

    objectName: "extensionRow." + row.name
    implicitHeight: content.implicitHeight + 28
    opacity: row.dimmed ? 0.65 : 1

    HoverHandler {
        id: hover
    }
    Controls.ToolTip.text: root.row.tooltip
    Controls.ToolTip.visible: hover.hovered
    Controls.ToolTip.delay: 600
    // A row removed under the pointer takes its pending tip with it, or the tip opens nowhere.
    Component.onDestruction: Controls.ToolTip.hide()

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        anchors.topMargin: 14
        anchors.bottomMargin: 14
        spacing: 14

        IconTile {
            systemName: "puzzlepiece.extension"
            size: 34
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            KitText {
                Layout.fillWidth: true
                text: root.row.name
                textFormat: Text.PlainText
                size: 14
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KitText {
                Layout.fillWidth: true
                text: root.row.subtitle
                textFormat: Text.PlainText
                size: 11.5
                weight: Font.Medium
                color: Color.inkTertiary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
        PillToggle {
            objectName: "switch"
            visible: root.row.control === "switch"
            Layout.preferredWidth: 48
            Accessible.name: root.row.name
            // Shows the stored state: a flip only asks, and the model's answer moves it for good.
            checked: root.row.on
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => root.row.on)
                root.presenter.setEnabled(root.row.id, wanted)
            }
        }
        TertiaryButton {
            objectName: "trash"
            visible: root.row.control === "trash"
            text: root.presenter.texts["space.trash"] ?? ""
            onClicked: root.presenter.trash(root.row.id)
        }
        TertiaryButton {
            objectName: "reveal"
            visible: root.row.control === "reveal"
            text: root.presenter.texts["dup.reveal"] ?? ""
            onClicked: root.presenter.reveal(root.row.id)
        }
    }
}
