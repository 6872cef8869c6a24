import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One installed application: tick box, icon, name, its last use (with the reveal and uninstaller links
// when open), its size and the chevron. A click elsewhere opens or closes it; space ticks, return opens,
// escape closes when the row has the keyboard focus. A tick box that is refused says why on its row (one
// line while closed, all of it once open) and in a tip when pointed at or clicked.
KeyboardRow {
    id: row

    required property UninstallPresenter presenter
    required property var app
    property bool hovering: hover.hovered
    property bool holdShown: false

    objectName: "app:" + app.path
    Layout.fillWidth: true
    rowId: app.path
    closable: true
    Accessible.role: Accessible.Button
    Accessible.name: app.name
    Accessible.description: presenter.texts["kb.hint.toggle"] ?? ""

    onToggle: presenter.toggle(app.path)
    onOpen: presenter.expand(app.path)
    onClose: presenter.close()

    Item {
        Layout.fillWidth: true
        implicitHeight: 64
        Controls.ToolTip.text: row.app.path
        // The refusal's own tip stands alone.
        Controls.ToolTip.visible: hover.hovered && !row.holdShown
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
            color: row.hovering && !row.app.expanded ? Color.hoverTint : "transparent"
        }
        MouseArea {
            objectName: "clickArea"
            anchors.fill: parent
            onClicked: row.presenter.expand(row.app.path)
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 22
            anchors.rightMargin: 22
            spacing: 14

            Item {
                implicitWidth: 22
                implicitHeight: 22

                QuillCheckbox {
                    objectName: "checkbox"
                    anchors.fill: parent
                    checked: row.app.ticked
                    enabled: row.app.tickEnabled
                    Accessible.name: row.app.name
                    Accessible.description: row.app.holdText
                    onToggled: {
                        row.presenter.toggle(row.app.path)
                        checked = Qt.binding(() => row.app.ticked)
                    }
                }
                // A disabled box lets clicks through; this one keeps them from opening the row.
                MouseArea {
                    id: holdArea

                    objectName: "holdArea"
                    anchors.fill: parent
                    enabled: !row.app.tickEnabled
                    hoverEnabled: true
                    onClicked: row.holdShown = true
                    onEntered: row.holdShown = true
                    onExited: row.holdShown = false
                }
                Controls.ToolTip {
                    objectName: "holdTip"
                    // Below the box, reading on from it, clear of the sidebar.
                    x: 0
                    y: parent.height + 6
                    visible: row.holdShown && !row.app.tickEnabled && text !== ""
                    text: row.app.holdText
                    delay: 0
                }
            }
            AppIcon {
                bundleIdentifier: row.app.bundleIdentifier
                name: row.app.name
                size: 38
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                KitText {
                    objectName: "name"
                    Layout.fillWidth: true
                    text: row.app.name
                    size: 14.5
                    weight: Font.Bold
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: "hold"
                    visible: row.app.holdText !== ""
                    Layout.fillWidth: true
                    text: row.app.holdText
                    size: 11.5
                    weight: Font.Medium
                    color: Color.inkSecondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: row.app.expanded ? 4 : 1
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: "kept"
                    visible: row.app.keptText !== ""
                    Layout.fillWidth: true
                    text: row.app.keptText
                    textFormat: Text.PlainText
                    size: 11.5
                    weight: Font.Medium
                    color: Color.warning
                    wrapMode: Text.WordWrap
                    maximumLineCount: row.app.expanded ? 4 : 1
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: "running"
                    visible: row.app.running
                    Layout.fillWidth: true
                    text: row.app.runningText
                    size: 11.5
                    weight: Font.Medium
                    color: Color.warning
                    elide: Text.ElideRight
                }
                Row {
                    visible: !row.app.running
                    spacing: 6

                    KitText {
                        objectName: "use"
                        text: row.app.useText
                        size: 11.5
                        weight: row.app.unused ? Font.DemiBold : Font.Medium
                        color: row.app.unused ? Color.warning : Color.inkTertiary
                    }
                    KitText {
                        visible: row.app.expanded
                        text: "·"
                        size: 11.5
                        weight: Font.Medium
                        color: Color.inkTertiary
                    }
                    HandButton {
                        objectName: "reveal"
                        visible: row.app.expanded
                        Accessible.name: revealText.text
                        contentItem: KitText {
                            id: revealText
                            text: row.presenter.texts["dup.reveal"] ?? ""
                            size: 11.5
                            weight: Font.Bold
                            color: Color.accentText
                        }
                        onClicked: row.presenter.reveal(row.app.path)
                    }
                    KitText {
                        visible: row.app.expanded && row.app.hasUninstaller
                        text: "·"
                        size: 11.5
                        weight: Font.Medium
                        color: Color.inkTertiary
                    }
                    HandButton {
                        objectName: "openUninstaller"
                        visible: row.app.expanded && row.app.hasUninstaller
                        Accessible.name: uninstallerText.text
                        contentItem: KitText {
                            id: uninstallerText
                            text: row.presenter.texts["uninstall.openUninstaller"] ?? ""
                            size: 11.5
                            weight: Font.Bold
                            color: Color.accentText
                        }
                        onClicked: row.presenter.openUninstaller(row.app.path)
                    }
                }
            }
            KitText {
                objectName: "size"
                Layout.preferredWidth: 74
                horizontalAlignment: Text.AlignRight
                text: row.app.sizeText
                size: row.app.expanded ? 15 : 13.5
                weight: Font.Bold
            }
            Item {
                implicitWidth: 15
                implicitHeight: 15

                Symbol {
                    anchors.centerIn: parent
                    name: "chevron.right"
                    size: 12
                    color: row.app.expanded ? Color.ink : Color.inkTertiary
                    rotation: row.app.expanded ? 90 : 0
                }
            }
        }
    }
}
