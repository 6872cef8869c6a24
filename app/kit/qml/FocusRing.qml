import QtQuick
import Sorvane

// The keyboard focus ring: a 2-pt stroke in the ring colour, 2 pt clear of the edge of the item it
// surrounds, so that it always lies on the surface around the control and never merges with a lime
// control. Controls show it only for focus that came from the keyboard, so a click leaves no ring.
Item {
    id: ring

    property bool shown: parent && parent.visualFocus === true
    property real radius: height / 2

    objectName: "focusRing"
    anchors.fill: parent
    visible: shown
    z: 1

    Rectangle {
        objectName: "focusStroke"
        anchors.fill: parent
        anchors.margins: -4
        radius: ring.radius + 4
        color: "transparent"
        border.width: 2
        border.color: Color.focusRing
    }
}
