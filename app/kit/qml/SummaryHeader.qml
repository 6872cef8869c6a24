import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// A result summary: the kicker (with `help` as its hover text), the `figure` and the `detail` stacked on
// the leading side, and the `trailing` control at the end. Each slot takes one item.
Item {
    id: header

    property string kicker
    property string help
    property alias figure: figureSlot.data
    property alias detail: detailSlot.data
    property alias trailing: trailingSlot.data

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 8

    RowLayout {
        id: row

        y: 4
        width: header.width
        spacing: 20

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4

            KitText {
                objectName: "kicker"
                text: header.kicker
                size: 14
                weight: Font.DemiBold
                color: Color.inkSecondary
                Controls.ToolTip.text: header.help
                Controls.ToolTip.visible: header.help !== "" && kickerHover.hovered
                Controls.ToolTip.delay: 600
                // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                Component.onDestruction: Controls.ToolTip.hide()

                HoverHandler {
                    id: kickerHover
                }
            }
            ColumnLayout {
                id: figureSlot

                spacing: 0
            }
            ColumnLayout {
                id: detailSlot

                spacing: 0
            }
        }
        // Keeps the trailing control at the end: the column is no wider than its widest content.
        Item {
            Layout.fillWidth: true
        }
        RowLayout {
            id: trailingSlot

            Layout.fillWidth: false
            spacing: 0
        }
    }
}
