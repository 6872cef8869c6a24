import QtQuick
import Sorvane

// A button's label: an optional symbol and the text, in the style's font and colour.
Row {
    id: label

    property string text
    property string symbol
    property real size: 14
    property int weight: Font.Bold
    property color color: Color.ink

    spacing: 6

    Symbol {
        anchors.verticalCenter: parent.verticalCenter
        visible: label.symbol !== ""
        name: label.symbol
        size: label.size
        weight: label.weight
        color: label.color
    }
    KitText {
        anchors.verticalCenter: parent.verticalCenter
        visible: label.text !== ""
        text: label.text
        size: label.size
        weight: label.weight
        color: label.color
    }
}
