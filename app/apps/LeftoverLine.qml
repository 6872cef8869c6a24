import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One line of an open application: the application itself (ticked when it can go, not changeable) or one of its
// leftovers, with its place, its path, a pill for a possible match and its size.
Item {
    id: root

    required property UninstallPresenter presenter
    required property var line

    objectName: "line:" + root.line.path
    Layout.fillWidth: true
    implicitHeight: Math.max(52, lineText.implicitHeight + 16)
    Controls.ToolTip.text: root.line.path
    Controls.ToolTip.visible: hover.hovered
    Controls.ToolTip.delay: 800
    // Removed or unloaded, it cancels its pending tip, which would open nowhere.
    Component.onDestruction: Controls.ToolTip.hide()

    HoverHandler {
        id: hover
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 22
        anchors.rightMargin: 22
        spacing: 14

        QuillCheckbox {
            objectName: "leftoverCheckbox"
            checked: root.line.ticked
            enabled: !root.line.application
            opacity: root.line.application ? 0.5 : 1
            Accessible.ignored: root.line.application
            Accessible.name: root.line.path
            onToggled: {
                root.presenter.setLeftoverTicked(root.line.path, checked)
                checked = Qt.binding(() => root.line.ticked)
            }
        }
        ColumnLayout {
            id: lineText

            Layout.fillWidth: true
            spacing: 1

            KitText {
                Layout.fillWidth: true
                text: root.line.title
                size: 13.5
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KitText {
                Layout.fillWidth: true
                text: root.line.pathText
                size: 11.5
                weight: Font.Medium
                color: Color.inkTertiary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            KitText {
                objectName: "leftoverNote"
                Layout.fillWidth: true
                visible: text.length > 0
                text: root.line.note ?? ""
                textFormat: Text.PlainText
                size: 11.5
                weight: Font.Medium
                color: Color.warning
                wrapMode: Text.Wrap
            }
        }
        Pill {
            visible: root.line.possible
            text: root.presenter.texts["uninstall.possible"] ?? ""
            tone: Pill.Tone.Warning
        }
        KitText {
            Layout.preferredWidth: 74
            horizontalAlignment: Text.AlignRight
            text: root.line.sizeText
            size: 12.5
            weight: Font.DemiBold
        }
        Item {
            implicitWidth: 15
            implicitHeight: 1
        }
    }
}
