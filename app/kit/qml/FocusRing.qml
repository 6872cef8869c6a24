import QtQuick
import Sorvane

// The keyboard focus ring: a wide soft stroke under a thin lime one, both centred on the edge of the item
// it fills. Controls show it only for focus that came from the keyboard, so a click leaves no ring.
Item {
    id: ring

    property bool shown: parent && parent.visualFocus === true
    property real radius: height / 2

    objectName: "focusRing"
    anchors.fill: parent
    visible: shown
    z: 1

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: ring.radius + 2
        color: "transparent"
        border.width: 4
        border.color: Qt.alpha(Color.accentStrong, 0.35)
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: ring.radius + 1
        color: "transparent"
        border.width: 2
        border.color: Color.lime
    }
}
