import QtQuick
import Sorvane

// Animates every change of the property it sits on with a motion token, and none while reduced motion is
// on: `MotionAnimation on scale { token: Motion.quick }`.
Behavior {
    id: behavior

    property var token: Motion.quick

    enabled: !Appearance.reduceMotion

    PropertyAnimation {
        duration: behavior.token.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: behavior.token.curve
    }
}
