import QtQuick
import QtQuick.Templates as T
import Sorvane

// A kind chip: the text in the accent colour on a 32-pt capsule, raised on the canvas colour while
// `selected`; unselected it is bare when `clear`, else on the pressed fill.
T.AbstractButton {
    id: chip

    property bool selected: false
    property bool clear: false

    hoverEnabled: true
    padding: 0
    leftPadding: 14
    rightPadding: 14
    implicitWidth: label.implicitWidth + leftPadding + rightPadding
    implicitHeight: 32
    scale: pressed ? 0.98 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.selected: selected

    MotionAnimation on scale { token: Motion.quick }

    contentItem: KitText {
        id: label

        text: chip.text
        size: 13
        weight: Font.Bold
        color: Color.accentStrong
        maximumLineCount: 1
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
    }

    background: Item {
        // Choosing a chip moves the raised look with the standard motion.
        Shadow {
            anchors.fill: parent
            radius: height / 2
            blur: 3
            offsetY: 1
            color: Qt.rgba(0, 0, 0, 0.1)
            opacity: chip.selected ? 1 : 0

            MotionAnimation on opacity { token: Motion.standard }
        }
        Rectangle {
            objectName: "chipFill"
            anchors.fill: parent
            radius: height / 2
            opacity: chip.selected || !chip.clear ? 1 : 0
            color: chip.selected ? Color.canvas : Color.pressedFill
            border.width: 1
            border.color: chip.selected ? Color.cardEdge : "transparent"

            MotionAnimation on opacity { token: Motion.standard }
        }
    }

    FocusRing {}
    HandCursor {}
    ReturnPresses {}
}
