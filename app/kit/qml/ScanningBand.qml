import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvane

// A glass band for a scan without a known fraction: a spinning indicator and a text.
Item {
    id: band

    property string text

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(120, row.implicitHeight)

    GlassSurface {
        anchors.fill: parent
        radius: 24
    }
    Row {
        id: row

        anchors.centerIn: parent
        spacing: 12

        // The indeterminate indicator: a quarter-open arc going round.
        Shape {
            id: spinner

            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16

            ShapePath {
                strokeColor: Color.inkSecondary
                strokeWidth: 2
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap

                PathAngleArc {
                    centerX: 8
                    centerY: 8
                    radiusX: 7
                    radiusY: 7
                    startAngle: 0
                    sweepAngle: 270
                }
            }

            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: band.visible
            }
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: band.text
            size: 15
            weight: Font.DemiBold
            color: Color.inkSecondary
        }
    }
}
