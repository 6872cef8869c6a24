import QtQuick
import QtQuick.Shapes
import Sorvane

// A score out of 100 as a ring that starts at the top and runs clockwise, with the number and a caption
// in its middle.
Item {
    id: ring

    property int score: 0
    property real size: 120
    property color track: Color.track
    property string caption
    property color captionColor: Color.inkSecondary
    property color stroke: Color.lime
    // The number's colour.
    property color ink: Color.ink

    readonly property real lineWidth: size * 0.1
    property real sweep: 360 * Kit.clampedFraction(score / 100)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.StaticText
    Accessible.name: score + " " + caption

    MotionAnimation on sweep { token: Motion.easeOut }

    Shape {
        anchors.fill: parent

        ShapePath {
            strokeColor: ring.track
            strokeWidth: ring.lineWidth
            fillColor: "transparent"

            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.size / 2
                radiusY: ring.size / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.sweep > 0 ? ring.stroke : "transparent"
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.size / 2
                radiusY: ring.size / 2
                startAngle: -90
                sweepAngle: ring.sweep
            }
        }
    }
    Column {
        anchors.centerIn: parent

        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ring.score
            size: ring.size * 0.32
            weight: Fonts.heavy
            color: ring.ink
        }
        KitText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: ring.caption
            size: 12
            weight: Font.DemiBold
            color: ring.captionColor
        }
    }
}
