import QtQuick
import Sorvane

// The keyboard focus ring: a 2-pt stroke in the ring colour, 2 pt clear of the edge of the item it
// surrounds, so that it always lies on the surface around the control and never merges with a lime
// control. Controls show it only for focus that came from the keyboard, so a click leaves no ring.
Item {
    id: ring

    property bool shown: parent && parent.visualFocus === true
    property real radius: height / 2
    // On a photograph no one colour stands out from every pixel: the ring turns lime edged with its dark
    // ink on both sides, so one of its tones is clear of whatever lies next to it.
    property bool overPicture: false

    objectName: "focusRing"
    anchors.fill: parent
    visible: shown
    z: 1

    Rectangle {
        objectName: "focusHalo"
        visible: ring.overPicture
        anchors.fill: parent
        anchors.margins: -5.5
        radius: ring.radius + 5.5
        color: "transparent"
        border.width: 5
        border.color: Color.onLime
    }
    Rectangle {
        objectName: "focusStroke"
        anchors.fill: parent
        anchors.margins: -4
        radius: ring.radius + 4
        color: "transparent"
        border.width: 2
        border.color: ring.overPicture ? Color.lime : Color.focusRing
    }
}
