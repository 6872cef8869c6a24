import QtQuick
import Sorvane

// What a modal dialog lays over the window behind it: dark enough to set the dialog apart in both
// appearances.
Rectangle {
    objectName: "scrim"
    color: Color.scrim
}
