import QtQuick
import QtQuick.Layouts
import Sorvane

// The glass card that holds a list's rows, stacked without spacing; put a RowDivider between two rows.
Item {
    id: list

    default property alias content: column.data

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 8

    GlassSurface {
        anchors.fill: parent
        radius: 24
    }
    ColumnLayout {
        id: column

        y: 4
        width: list.width
        spacing: 0
    }
}
