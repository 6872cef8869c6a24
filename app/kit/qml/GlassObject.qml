import QtQuick
import QtQuick.Shapes
import Sorvane

// A decorative floating glass tile with a symbol and its shadow on the ground. It bobs 6 pt up and down
// once, over 6 seconds, when it appears (unless reduced motion was on), and then rests.
Item {
    id: object

    property string systemName
    property real size: 88
    // 0 at rest, 1 at the top of the bob.
    property real lift: 0

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Column {
        anchors.centerIn: parent
        spacing: object.size * 0.1

        Item {
            id: tile

            readonly property real side: object.size * 0.78
            readonly property real radius: object.size * 0.26

            anchors.horizontalCenter: parent.horizontalCenter
            width: side
            height: side
            transform: Translate { y: -6 * object.lift }

            Shadow {
                anchors.fill: parent
                radius: tile.radius
                blur: 14
                offsetY: 10
                color: Qt.rgba(0x3F / 255, 0x8F / 255, 0x1E / 255, 0.18)
            }
            Shape {
                anchors.fill: parent

                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: LinearGradient {
                        x1: 0
                        y1: 0
                        x2: tile.side
                        y2: tile.side
                        GradientStop { position: 0; color: Color.glassTop }
                        GradientStop { position: 1; color: Color.glassBottom }
                    }
                    startX: tile.radius
                    startY: 0
                    PathLine { x: tile.side - tile.radius; y: 0 }
                    PathArc { x: tile.side; y: tile.radius; radiusX: tile.radius; radiusY: tile.radius }
                    PathLine { x: tile.side; y: tile.side - tile.radius }
                    PathArc { x: tile.side - tile.radius; y: tile.side; radiusX: tile.radius; radiusY: tile.radius }
                    PathLine { x: tile.radius; y: tile.side }
                    PathArc { x: 0; y: tile.side - tile.radius; radiusX: tile.radius; radiusY: tile.radius }
                    PathLine { x: 0; y: tile.radius }
                    PathArc { x: tile.radius; y: 0; radiusX: tile.radius; radiusY: tile.radius }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: tile.radius
                color: "transparent"
                border.width: 1.5
                border.color: Color.glassRim
            }
            Symbol {
                anchors.centerIn: parent
                name: object.systemName
                size: object.size * 0.38
                weight: Font.Bold
                color: Color.accentGlyph
            }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: object.size * 0.5
            height: object.size * 0.07
            radius: height / 2
            color: Qt.rgba(0x3F / 255, 0x8F / 255, 0x1E / 255, 0.16)
            transform: Scale {
                origin.x: object.size * 0.25
                xScale: 1 - 0.15 * object.lift
            }
        }
    }

    SequentialAnimation on lift {
        id: bob

        running: false

        NumberAnimation { to: 1; duration: 3000; easing.type: Easing.InOutQuad }
        NumberAnimation { to: 0; duration: 3000; easing.type: Easing.InOutQuad }
    }

    Component.onCompleted: if (!Appearance.reduceMotion) bob.start()
}
