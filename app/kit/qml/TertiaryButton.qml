import QtQuick
import QtQuick.Templates as T
import Sorvane

// The text-like button, with a faint highlight under the pointer.
T.Button {
    id: control

    property string symbol: ""

    hoverEnabled: true
    leftPadding: 12
    rightPadding: 12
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
            color: control.hovered || control.pressed ? Color.ink : Color.inkSecondary
        }
    }

    background: Rectangle {
        radius: 10
        color: control.pressed ? Color.track : (control.hovered ? Color.hoverTint : "transparent")
    }

    FocusRing { radius: 10 }
    HandCursor {}
    ReturnPresses {}
}
