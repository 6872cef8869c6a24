import QtQuick
import Sorvane

// A text button of the home screen's bottom row.
HandButton {
    id: button

    implicitHeight: 28
    Accessible.name: button.text
    contentItem: KitText {
        verticalAlignment: Text.AlignVCenter
        text: button.text
        size: 13
        weight: Font.Bold
        color: Color.accentText
    }
}
