import QtQuick
import Sorvane

// An application's icon by its identifier; without one, or when no application has it, the first
// character of the name, unchanged, on a rounded tile.
Item {
    id: icon

    property string bundleIdentifier
    property string name
    property real size: 34

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    AppIconImage {
        id: image

        anchors.fill: parent
        visible: found
        bundleIdentifier: icon.bundleIdentifier
    }
    Rectangle {
        objectName: "fallback"
        anchors.fill: parent
        visible: !image.found
        radius: 10
        color: Color.subtleFill

        KitText {
            anchors.centerIn: parent
            text: Kit.firstCharacter(icon.name)
            size: 16
            weight: Fonts.heavy
        }
    }
}
