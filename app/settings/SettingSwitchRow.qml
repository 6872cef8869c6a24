import QtQuick
import QtQuick.Layouts
import Sorvane

// A setting row that is a switch. The switch shows `value` and reports a flip through `flipped`; it
// keeps no position of its own, so whatever the owner stores (or refuses to) is what it shows.
Item {
    id: row

    property string symbol
    property string title
    property string detail
    property bool value
    signal flipped(bool wanted)

    readonly property alias toggle: toggle

    Layout.fillWidth: true
    implicitWidth: toggle.implicitWidth + 40
    implicitHeight: toggle.implicitHeight + 40

    PillToggle {
        id: toggle

        x: 20
        y: 20
        width: row.width - 40
        checked: row.value
        Accessible.name: row.title

        onToggled: {
            row.flipped(checked)
            checked = Qt.binding(() => row.value)
        }

        SettingRowLabel {
            // Leaves the track its room, so that a long detail wraps.
            Layout.fillWidth: true
            Layout.maximumWidth: Math.max(0, toggle.width - 48 - toggle.spacing)
            symbol: row.symbol
            title: row.title
            detail: row.detail
        }
    }
}
