import QtQuick
import QtQuick.Layouts
import Sorvane

// Nothing found: a glass object over a text, centred in a glass card at least `minHeight` high.
Item {
    id: card

    property string icon
    property string text
    property real minHeight: 0
    property int weight: Font.Medium

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth
    implicitHeight: Math.max(minHeight, column.implicitHeight)

    GlassSurface {
        anchors.fill: parent
        radius: 24
    }
    ColumnLayout {
        id: column

        anchors.centerIn: parent
        spacing: 12

        GlassObject {
            Layout.alignment: Qt.AlignHCenter
            systemName: card.icon
            size: 80
        }
        KitText {
            Layout.alignment: Qt.AlignHCenter
            text: card.text
            size: 15
            weight: card.weight
            color: Color.inkSecondary
        }
    }
}
