import QtQuick
import QtQuick.Layouts
import Sorvane

// The battery: a header with its condition, then capacity, cycles, temperature and charge on a tile row.
ColumnLayout {
    id: card

    // The screen's presenter (DiskHealthPresenter or a stand-in with the same members).
    required property QtObject readings

    Layout.fillWidth: true
    spacing: 8

    RowLayout {
        spacing: 8

        RecHeader {
            text: card.readings.t.string("battery.title")
        }
        Pill {
            objectName: "batteryPill"
            Layout.topMargin: 10
            text: card.readings.batteryPill
            tone: card.readings.batteryNormal ? Pill.Tone.Positive : Pill.Tone.Warning
        }
    }
    TileRow {
        objectName: "batteryTiles"
        tiles: card.readings.batteryTiles
        helps: [card.readings.t.string("battery.capacityNote")]
    }
}
