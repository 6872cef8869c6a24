import QtQuick
import QtQuick.Layouts
import Sorvane

// The line between two rows of a list, inset 18 from both sides.
Item {
    Layout.fillWidth: true
    implicitHeight: 1

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 18
        color: Color.subtleFill
    }
}
