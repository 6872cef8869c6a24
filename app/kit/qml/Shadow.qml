import QtQuick
import Sorvane

// The soft shadow of the parent's rounded shape, moved by an offset; fill the parent with it.
SoftShadow {
    id: shadow

    property alias radius: shadow.cornerRadius
    property real blur: 0
    property color color: "transparent"
    property real offsetX: 0
    property real offsetY: 0

    ShadowLayer {
        blur: shadow.blur
        offsetX: shadow.offsetX
        offsetY: shadow.offsetY
        color: shadow.color
    }
}
