import QtQuick
import QtQuick.Templates as T
import Sorvane

// The quiet capsule button; `onDark` is the neutral variant, `destructive` the one that removes something
// and must not look like the Cancel beside it.
T.Button {
    id: control

    property bool onDark: false
    property bool destructive: false
    property string symbol: ""
    readonly property bool onDock: Environment.onLimeDock

    hoverEnabled: true
    leftPadding: 16
    rightPadding: 16
    topPadding: 0
    bottomPadding: 0
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: 36
    opacity: enabled ? 1 : 0.5
    scale: pressed ? 0.98 : 1

    MotionAnimation on scale { token: Motion.quick }

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        ButtonLabel {
            id: label

            anchors.centerIn: parent
            text: control.text
            symbol: control.symbol
            size: 14
            weight: Font.Bold
            color: control.destructive ? Color.critical : (control.onDark ? Color.inkStrong : Color.accentStrong)
        }
    }

    background: Rectangle {
        radius: height / 2
        color: {
            if (control.onDock)
                return Qt.rgba(1, 1, 1, control.pressed ? 0.6 : 0.45)
            if (control.destructive)
                return control.pressed ? Qt.darker(Color.criticalFill, 1.08) : Color.criticalFill
            if (control.onDark)
                return Color.hoverFill
            return control.pressed ? Color.pressedFill : Color.track
        }
    }

    FocusRing {}
    HandCursor {}
    ReturnPresses {}
}
