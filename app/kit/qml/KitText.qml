import QtQuick
import Sorvane

// Text in the application's typeface at a size in points. Plain text unless the caller says otherwise:
// what screens show comes from files, applications and the network.
Text {
    property real size: 14
    property int weight: Font.Medium

    font.family: Fonts.family
    font.pixelSize: size
    font.weight: weight
    textFormat: Text.PlainText
    color: Color.ink
}
