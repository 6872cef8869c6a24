import QtQuick
import Sorvane

// Stands in for a summary's big figure while a scan runs.
KitText {
    size: 34
    weight: Font.Light
    font.letterSpacing: -0.8
    color: Color.inkTertiary
    height: Math.max(70, implicitHeight)
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignLeft
}
