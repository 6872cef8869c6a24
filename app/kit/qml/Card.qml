import QtQuick
import QtQuick.Layouts
import Sorvane

// A padded glass container as wide as it is allowed; its children stack in a column.
Item {
    id: card

    property color background: Color.cardFill
    property real padding: 20
    property bool bordered: false
    default property alias content: body.data

    Layout.fillWidth: true
    implicitWidth: body.implicitWidth + 2 * padding
    implicitHeight: body.implicitHeight + 2 * padding

    GlassSurface {
        anchors.fill: parent
        fill: card.background
        radius: 24
    }
    Rectangle {
        anchors.fill: parent
        visible: card.bordered
        radius: 24
        color: "transparent"
        border.width: 1
        border.color: Color.border
    }
    ColumnLayout {
        id: body

        anchors.fill: parent
        anchors.margins: card.padding
        spacing: 0
    }
}
