import QtQuick
import Sorvane

// The look of every card, list and selected row, laid behind their content: glass in a rounded shape, a
// 1-pt inner edge, and two shadows that `shadow` turns transparent (the structure stays the same).
Item {
    id: surface

    property color fill: Color.cardFill
    property real radius: 24
    property bool shadow: true

    // The glass is translucent: the shadows show through it.
    SoftShadow {
        anchors.fill: parent
        cornerRadius: surface.radius

        ShadowLayer {
            blur: 26
            offsetY: 16
            color: surface.shadow ? Color.cardShadow : "transparent"
        }
        ShadowLayer {
            blur: 3
            offsetY: 1
            color: Qt.rgba(0, 0, 0, surface.shadow ? 0.04 : 0)
        }
    }
    GlassBackground {
        anchors.fill: parent
        radius: surface.radius
        fill: surface.fill
    }
    Rectangle {
        anchors.fill: parent
        radius: surface.radius
        color: "transparent"
        border.width: 1
        border.color: Color.cardEdge
    }
}
