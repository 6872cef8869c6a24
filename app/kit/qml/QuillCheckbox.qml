import QtQuick
import QtQuick.Templates as T
import Sorvane

// A 22 × 22 check box, the box alone: callers place their text beside it. A disabled box keeps full
// opacity and takes the pale disabled outline, so that it stands apart from an enabled one.
T.CheckBox {
    id: control

    // Laid on a photograph: the ring takes its two-tone form.
    property bool overPicture: false

    hoverEnabled: true
    padding: 0
    spacing: 0
    implicitWidth: 22
    implicitHeight: 22
    opacity: pressed ? 0.7 : 1
    scale: pressed ? 0.98 : 1
    Accessible.description: checked ? qsTr("on") : qsTr("off")

    MotionAnimation on opacity { token: Motion.quick }
    MotionAnimation on scale { token: Motion.quick }

    contentItem: null
    indicator: Rectangle {
        width: 22
        height: 22
        radius: 7
        color: control.checked ? (control.enabled ? Color.lime : Color.checkboxDisabled) : Color.cardFill
        border.width: 1.5
        border.color: !control.enabled ? Color.checkboxDisabled : (control.checked ? Color.lime : Color.checkboxBorder)

        Symbol {
            anchors.centerIn: parent
            visible: control.checked
            name: "checkmark"
            size: 11
            weight: Font.Black
            color: control.enabled ? Color.onLime : Color.inkTertiary
        }
    }

    FocusRing {
        radius: 7
        overPicture: control.overPicture
    }
    HandCursor {}
    ReturnPresses {}
}
