import QtQuick
import QtQuick.Templates as T
import Sorvane

// A button whose content draws itself (rows, tiles, chips): set `contentItem`. Dims to 0.7 and shrinks
// to 0.98 while pressed, with the pointing hand over it while enabled. Return and Enter press it as space
// does.
T.AbstractButton {
    id: control

    hoverEnabled: true
    padding: 0
    implicitWidth: contentItem ? contentItem.implicitWidth + leftPadding + rightPadding : 0
    implicitHeight: contentItem ? contentItem.implicitHeight + topPadding + bottomPadding : 0
    opacity: pressed ? 0.7 : 1
    scale: pressed ? 0.98 : 1

    MotionAnimation on opacity { token: Motion.quick }
    MotionAnimation on scale { token: Motion.quick }
    FocusRing { radius: 8 }
    HandCursor {}
    ReturnPresses {}
}
