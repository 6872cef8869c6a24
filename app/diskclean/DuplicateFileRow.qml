import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One copy of a duplicate file: check box, icon, name and folder, the keep pill on the copy that stays,
// size and the reveal button. A click anywhere else flips the tick.
Item {
    id: row

    required property DuplicatesPresenter presenter
    required property string path
    required property string name
    required property string folder
    required property string size
    required property bool kept
    required property bool selected
    readonly property string revealText: presenter.texts["dup.reveal"] ?? ""

    objectName: "fileRow:" + path
    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 30
    implicitWidth: content.implicitWidth + 36
    Controls.ToolTip.text: row.path
    Controls.ToolTip.visible: hover.hovered
    Controls.ToolTip.delay: 800
    // Removed or unloaded, it cancels its pending tip, which would open nowhere.
    Component.onDestruction: Controls.ToolTip.hide()

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 14
        color: hover.hovered ? Color.hoverTint : "transparent"
    }
    MouseArea {
        objectName: "clickArea"
        anchors.fill: parent
        onClicked: row.presenter.flip(row.path)
    }

    RowLayout {
        id: content

        x: 18
        y: 15
        width: parent.width - 36
        spacing: 14

        QuillCheckbox {
            objectName: "checkbox"
            checked: row.selected
            Accessible.name: row.name
            onToggled: {
                row.presenter.setSelected(row.path, checked)
                checked = Qt.binding(() => row.selected)
            }
        }
        Item {
            implicitWidth: 34
            implicitHeight: 34
            Accessible.ignored: true

            FileIconImage {
                id: icon

                anchors.fill: parent
                path: row.path
                visible: found
            }
            Symbol {
                anchors.centerIn: parent
                visible: !icon.found
                name: "doc"
                size: 26
                color: Color.inkTertiary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            KitText {
                objectName: "name"
                Layout.fillWidth: true
                text: row.name
                size: 14
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            KitText {
                objectName: "folder"
                Layout.fillWidth: true
                text: row.folder
                size: 11.5
                weight: Font.Medium
                color: Color.inkTertiary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
        }
        Pill {
            objectName: "keep"
            visible: row.kept
            text: row.presenter.texts["dup.keep"] ?? ""
            tone: Pill.Tone.Positive
        }
        KitText {
            objectName: "size"
            text: row.size
            size: 13
            weight: Font.Bold
            color: Color.inkSecondary
        }
        HandButton {
            objectName: "reveal"
            implicitWidth: 26
            implicitHeight: 26
            focusPolicy: Qt.TabFocus
            Accessible.name: row.revealText
            Controls.ToolTip.text: Accessible.name
            Controls.ToolTip.visible: hovered
            Controls.ToolTip.delay: 600
            Component.onDestruction: Controls.ToolTip.hide()
            contentItem: Item {
                Symbol {
                    anchors.centerIn: parent
                    name: "magnifyingglass"
                    size: 12
                    weight: Font.Bold
                    color: Color.inkTertiary
                }
            }
            onClicked: row.presenter.reveal(row.path)
        }
    }
}
