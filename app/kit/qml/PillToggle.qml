import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// A switch: its label (the `text`, or items placed inside), room, and a 48 × 28 track whose knob slides to
// the trailing end when on.
T.Switch {
    id: control

    default property alias label: labelRow.data
    // Without a label the track alone is the control: no spacing may push it past the control's edge.
    readonly property bool labelled: text !== "" || labelRow.children.length > 1

    hoverEnabled: true
    padding: 0
    spacing: 12
    implicitWidth: contentItem.implicitWidth
    implicitHeight: contentItem.implicitHeight
    opacity: pressed ? 0.7 : 1
    scale: pressed ? 0.98 : 1
    Accessible.description: checked ? qsTr("on") : qsTr("off")

    MotionAnimation on opacity { token: Motion.quick }
    MotionAnimation on scale { token: Motion.quick }

    indicator: null
    contentItem: RowLayout {
        spacing: control.spacing

        RowLayout {
            id: labelRow

            visible: control.labelled

            KitText {
                visible: control.text !== ""
                text: control.text
            }
        }
        Item {
            visible: control.labelled
            Layout.fillWidth: true
        }
        Rectangle {
            id: track

            objectName: "track"
            implicitWidth: 48
            // A switch that cannot be flipped must not look as if it could.
            opacity: control.enabled ? 1 : 0.4
            implicitHeight: 28
            radius: 14
            color: control.checked ? Color.lime : Color.toggleOff
            // The lime barely differs from a light card, nor the white knob from the lime: an edge keeps
            // both in sight. On a dark card the lime stands out by itself.
            border.width: control.checked && !Color.dark ? 1.5 : 0
            border.color: Color.limeEdge

            MotionAnimation on color { token: Motion.quick }

            Rectangle {
                id: knob

                x: control.checked ? track.width - width - 3 : 3
                y: 3
                objectName: "knob"
                width: 22
                height: 22
                radius: 11
                color: "white"
                border.width: control.checked ? 1.5 : 0
                border.color: Color.limeEdge

                MotionAnimation on x { token: Motion.quick }

                Shadow {
                    anchors.fill: parent
                    z: -1
                    radius: 11
                    blur: 1
                    offsetY: 1
                    color: Qt.rgba(0, 0, 0, 0.2)
                }
            }

            FocusRing {
                shown: control.visualFocus
            }
        }
    }

    HandCursor {}
    ReturnPresses {}
}
