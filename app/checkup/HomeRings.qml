import QtQuick
import QtQuick.Shapes
import Sorvane

// The still backdrop of faint rings round a lime glow behind the progress ring and the result figure.
// It takes no clicks, so whatever lies beneath it stays usable.
Item {
    id: rings

    implicitWidth: 880
    implicitHeight: 880
    enabled: false
    Accessible.ignored: true

    Shape {
        anchors.centerIn: parent
        width: 420
        height: 420

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 210
                centerY: 210
                centerRadius: 210
                focalX: 210
                focalY: 210
                focalRadius: 0

                GradientStop { position: 0; color: Color.limeGlow }
                GradientStop { position: 1; color: "transparent" }
            }

            PathAngleArc {
                centerX: 210
                centerY: 210
                radiusX: 210
                radiusY: 210
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Repeater {
        model: [420, 640, 880]

        Rectangle {
            required property real modelData

            anchors.centerIn: parent
            width: modelData
            height: modelData
            radius: modelData / 2
            color: "transparent"
            border.width: 1
            border.color: Color.limeGlowSoft
        }
    }
}
