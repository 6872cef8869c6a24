import QtQuick
import QtQuick.Templates as T
import Sorvane

// One segment of a segmented row: its label in a capsule at least 60 × 34, never cut. The selected
// segment's pill is drawn by the row, behind it; the pill hardly differs from the row's glass, so the
// selected label also carries a check mark and a heavier weight.
T.AbstractButton {
    id: control

    property bool selected: false

    hoverEnabled: true
    leftPadding: 16
    rightPadding: 16
    implicitWidth: Math.max(60, label.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(34, label.implicitHeight)
    scale: pressed ? 0.98 : 1
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.selectable: true
    Accessible.selected: selected

    MotionAnimation on scale { token: Motion.quick }

    contentItem: Item {
        Row {
            id: label

            anchors.centerIn: parent
            spacing: 5

            Symbol {
                objectName: "selectedMark"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.selected
                name: "checkmark"
                size: 11
                weight: Font.Black
                color: Color.accentStrong
            }
            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                size: 14
                weight: control.selected ? Fonts.heavy : Font.Bold
                color: Color.accentStrong
                maximumLineCount: 1
            }
        }
    }
    // Presses count only inside the capsule.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = control.height / 2
            const x = Math.min(Math.max(point.x, r), control.width - r)
            return point.y >= 0 && point.y <= control.height && (point.x - x) ** 2 + (point.y - r) ** 2 <= r * r
        }
    }

    FocusRing {}
    HandCursor {}
    ReturnPresses {}
}
