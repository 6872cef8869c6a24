import QtQuick
import Sorvane

// A lime capsule filling a track by `value` (0 to 1, clamped); set its height (8 by default). The fill is
// never narrower than the bar is high.
Item {
    id: bar

    property real value: 0

    implicitWidth: 200
    implicitHeight: 8
    Accessible.role: Accessible.ProgressBar
    Accessible.description: Kit.progressPercentText(value)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Color.track
    }
    Rectangle {
        height: parent.height
        width: Kit.progressFillWidth(bar.value, bar.width, bar.height)
        radius: height / 2
        color: Color.lime

        MotionAnimation on width { token: Motion.easeOut }
    }
}
