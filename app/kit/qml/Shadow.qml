import QtQuick
import Sorvane

// The soft shadow of the parent's rounded shape, moved by an offset; fill the parent with it.
Item {
    id: shadow

    property real radius: 0
    property real blur: 0
    property color color: "transparent"
    property real offsetX: 0
    property real offsetY: 0

    SoftShadow {
        x: -margin + shadow.offsetX
        y: -margin + shadow.offsetY
        width: shadow.width + 2 * margin
        height: shadow.height + 2 * margin
        cornerRadius: shadow.radius
        blur: shadow.blur
        color: shadow.color
    }
}
