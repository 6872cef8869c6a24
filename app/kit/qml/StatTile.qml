import QtQuick
import QtQuick.Layouts
import Sorvane

// One tile of a tile row: a caption, a large figure and a note line; tiles after the first are set off by
// a hairline on their leading edge.
Item {
    id: tile

    property string title
    property string value
    // Empty for none; the line keeps its height so that the tiles of a row line up.
    property string note
    property bool warning: false
    property bool first: false

    Layout.fillWidth: true
    Layout.preferredWidth: 1
    implicitWidth: column.implicitWidth + 44
    implicitHeight: column.implicitHeight + 36

    ColumnLayout {
        id: column

        x: 22
        y: 18
        width: tile.width - 44
        spacing: 8

        KitText {
            Layout.fillWidth: true
            text: tile.title
            size: 12
            weight: Font.DemiBold
            color: Color.inkSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        KitText {
            objectName: "value"
            Layout.fillWidth: true
            text: tile.value
            size: 28
            weight: Font.Light
            font.letterSpacing: -0.8
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 28 * 0.7
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        KitText {
            Layout.fillWidth: true
            text: tile.note === "" ? " " : tile.note
            size: 11.5
            weight: Font.Medium
            color: tile.warning ? Color.critical : Color.inkTertiary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
    Rectangle {
        objectName: "separator"
        visible: !tile.first
        x: 0
        y: 16
        width: 1
        height: Math.max(0, tile.height - 32)
        color: Color.hairline
    }
}
