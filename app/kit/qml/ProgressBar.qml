import QtQuick
import Sorvane

// A lime capsule filling a track by `value` (0 to 1, clamped); set its height (8 by default). The fill is
// never narrower than the bar is high. The value eases, not the width: a bar that is resized or laid out
// late draws its value at once instead of replaying its growth.
Item {
    id: bar

    property real value: 0
    property real drawn: Kit.clampedFraction(value)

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
        width: Kit.progressFillWidth(bar.drawn, bar.width, bar.height)
        radius: height / 2
        color: Color.lime
    }

    MotionAnimation on drawn { token: Motion.easeOut }
}
