import QtQuick
import Sorvane

// The two layers of glass in one rounded shape: a translucent canvas, standing in for a blurred backdrop,
// under the fill colour.
Item {
    id: glass

    property real radius: 24
    property color fill: Color.cardFill

    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: Color.canvas
        opacity: 0.5
    }
    Rectangle {
        anchors.fill: parent
        radius: glass.radius
        color: glass.fill
    }
}
