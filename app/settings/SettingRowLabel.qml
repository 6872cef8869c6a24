import QtQuick
import QtQuick.Layouts
import Sorvane

// The leading part of a setting row: the symbol on a tile, the title, and a detail line under it that
// wraps rather than being cut. Without a detail the title stands alone, centred against the tile.
RowLayout {
    id: label

    property string symbol
    property string title
    property string detail

    spacing: 14

    IconTile {
        systemName: label.symbol
        size: 36
        background: Color.cardFill
        foreground: Color.accentText
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2

        KitText {
            Layout.fillWidth: true
            text: label.title
            size: 15
            weight: Font.Bold
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "detail"
            Layout.fillWidth: true
            visible: label.detail !== ""
            text: label.detail
            size: 11.5
            weight: Font.Medium
            color: Color.inkTertiary
            wrapMode: Text.Wrap
        }
    }
}
