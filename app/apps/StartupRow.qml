import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One startup item: its symbol, title and scope with trust, and for an item that needs a look its badge and
// Remove button. Tab stops on the row; the label and program show on hover and while it has the focus.
Item {
    id: root

    // The presenter's row: { id, title, subtitle, tooltip, symbol, status, badge, tone, removeEnabled,
    // removeTooltip }.
    required property var row

    signal remove()

    objectName: "startupRow." + row.label
    implicitHeight: content.implicitHeight + 36
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: root.row.title
    Accessible.description: root.row.tooltip

    HoverHandler {
        id: hover
    }
    Controls.ToolTip.text: root.row.tooltip
    Controls.ToolTip.visible: hover.hovered || root.activeFocus
    Controls.ToolTip.delay: 600
    // A row removed under the pointer takes its pending tip with it, or the tip opens nowhere.
    Component.onDestruction: Controls.ToolTip.hide()

    RowLayout {
        id: content

        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        IconTile {
            systemName: root.row.symbol
            size: 34
            Accessible.ignored: true
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            KitText {
                objectName: "title"
                Layout.fillWidth: true
                text: root.row.title
                textFormat: Text.PlainText
                size: 15
                weight: Font.Bold
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            KitText {
                Layout.fillWidth: true
                text: root.row.subtitle
                textFormat: Text.PlainText
                size: 11.5
                weight: Font.Medium
                color: Color.inkTertiary
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
        Pill {
            visible: root.row.status !== "ok"
            text: root.row.badge
            tone: root.row.tone === "warning" ? Pill.Tone.Warning : Pill.Tone.Negative
        }
        SecondaryButton {
            objectName: "remove"
            visible: root.row.status !== "ok"
            enabled: root.row.removeEnabled
            text: view.presenter.texts["startup.remove"] ?? ""
            Controls.ToolTip.text: root.row.removeTooltip
            Controls.ToolTip.visible: hovered && root.row.removeTooltip !== ""
            Component.onDestruction: Controls.ToolTip.hide()
            onClicked: root.remove()
        }
    }

    // Only Tab gives the row the focus, so the ring always shows with it.
    FocusRing {
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 14
        shown: root.activeFocus
    }
}
