import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvane

// A preview loaded off the main thread, over a plain placeholder that stays when there is none. The
// caller sizes it; the picture covers the whole frame, cut to a rounded rectangle of `radius`. The
// rounding needs shaders: the software renderer cuts square.
Item {
    id: thumbnail

    // An image://thumbnail source.
    property string source
    property real radius: 14
    readonly property bool ready: preview.status === Image.Ready && preview.implicitWidth > 0

    clip: true
    layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
    layer.effect: OpacityMask {
        maskSource: Rectangle {
            width: thumbnail.width
            height: thumbnail.height
            radius: thumbnail.radius
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: thumbnail.radius
        color: Color.subtleFill
    }
    Image {
        id: preview

        objectName: "preview"
        anchors.fill: parent
        source: thumbnail.source
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        visible: thumbnail.ready
        Accessible.ignored: true
    }
}
