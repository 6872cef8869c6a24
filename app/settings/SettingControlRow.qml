import QtQuick
import QtQuick.Layouts
import Sorvane

// A setting row whose controls (its children) follow the label at the trailing edge.
Item {
    id: row

    property string symbol
    property string title
    property string detail
    default property alias controls: trailing.data

    Layout.fillWidth: true
    implicitWidth: layout.implicitWidth + 40
    implicitHeight: layout.implicitHeight + 40

    RowLayout {
        id: layout

        x: 20
        y: 20
        width: row.width - 40
        spacing: 16

        SettingRowLabel {
            Layout.fillWidth: true
            symbol: row.symbol
            title: row.title
            detail: row.detail
        }
        RowLayout {
            id: trailing

            spacing: 16
        }
    }
}
