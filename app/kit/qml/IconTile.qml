import QtQuick
import Sorvane

// A symbol on a small flat glass tile; on a lime tile the symbol is always the colour for lime.
Item {
    id: tile

    property string systemName
    property real size: 40
    property color background: Color.cardFill
    property color foreground: Color.accentText

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    GlassSurface {
        anchors.fill: parent
        fill: tile.background
        radius: tile.size * 0.31
        shadow: false
    }
    Symbol {
        anchors.centerIn: parent
        name: tile.systemName
        size: tile.size * 0.42
        weight: Font.Bold
        color: Qt.colorEqual(tile.background, Color.lime) ? Color.onLime : tile.foreground
    }
}
