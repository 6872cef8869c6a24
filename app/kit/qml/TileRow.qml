import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// A row of StatTiles sharing the width equally, on a card. `tiles` holds maps with the tile's fields.
Item {
    id: row

    property var tiles: []
    // Hover help for the tile at the same index; an empty text for none.
    property var helps: []

    Layout.fillWidth: true
    implicitHeight: layout.implicitHeight

    GlassSurface {
        anchors.fill: parent
        radius: 26
    }
    RowLayout {
        id: layout

        width: row.width
        spacing: 0

        Repeater {
            model: row.tiles

            StatTile {
                required property var modelData
                required property int index
                readonly property string help: row.helps[index] ?? ""

                title: modelData.title
                value: modelData.value
                note: modelData.note
                warning: modelData.warning
                first: modelData.first

                Controls.ToolTip.text: help
                Controls.ToolTip.visible: help !== "" && hover.hovered
                Controls.ToolTip.delay: 600
                // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                Component.onDestruction: Controls.ToolTip.hide()

                HoverHandler {
                    id: hover
                }
            }
        }
    }
}
