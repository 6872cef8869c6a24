import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One large file: check box, icon, name and folder, last use, size with its bar, and the reveal button.
// A click anywhere else flips the tick; space flips it and return reveals the file when the row has the
// keyboard focus.
KeyboardRow {
    id: row

    required property BigFilesPresenter presenter
    required property string path
    required property string name
    required property string folder
    required property string lastUsed
    required property string size
    required property real fraction
    required property bool selected
    property bool hovering: hover.hovered

    objectName: "row:" + path
    Layout.fillWidth: true
    rowId: path
    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: presenter.texts["kb.hint.toggle"] ?? ""

    onToggle: presenter.flip(path)
    onOpen: presenter.reveal(path)

    Item {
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
            objectName: "hoverFill"
            anchors.fill: parent
            anchors.leftMargin: 6
            anchors.rightMargin: 6
            radius: 14
            color: row.hovering ? Color.hoverTint : "transparent"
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
                spacing: 4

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
            KitText {
                objectName: "lastUsed"
                Layout.preferredWidth: 120
                text: row.lastUsed
                size: 13
                weight: Font.Medium
                color: Color.inkSecondary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            ColumnLayout {
                Layout.preferredWidth: 84
                spacing: 5

                KitText {
                    objectName: "size"
                    Layout.alignment: Qt.AlignRight
                    text: row.size
                    size: 14
                    weight: Fonts.heavy
                }
                Item {
                    Layout.alignment: Qt.AlignRight
                    implicitWidth: 80
                    implicitHeight: 5

                    Rectangle {
                        anchors.fill: parent
                        radius: height / 2
                        color: Color.barTrack
                    }
                    Rectangle {
                        objectName: "bar"
                        width: Math.max(4, parent.width * row.fraction)
                        height: parent.height
                        radius: height / 2
                        color: Color.lime
                    }
                }
            }
            HandButton {
                objectName: "reveal"
                implicitWidth: 26
                implicitHeight: 26
                focusPolicy: Qt.NoFocus
                Accessible.name: row.presenter.texts["bigFiles.reveal"] ?? ""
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
                        color: row.hovering ? Color.accentStrong : Color.inkTertiary
                    }
                }
                onClicked: row.presenter.reveal(row.path)
            }
        }
    }
}
