import QtQuick
import QtQuick.Layouts
import Sorvane

// The other mounted volumes by name and size; they get no health report.
ColumnLayout {
    id: card

    required property QtObject readings

    Layout.fillWidth: true
    spacing: 8

    RecHeader {
        text: card.readings.t.string("disk.others")
    }
    KitText {
        objectName: "othersEmpty"
        visible: card.readings.otherDrives.length === 0
        leftPadding: 6
        rightPadding: 6
        text: card.readings.t.string("disk.othersEmpty")
        size: 13
        weight: Font.Medium
        color: Color.inkTertiary
    }
    GlassList {
        objectName: "othersList"
        visible: card.readings.otherDrives.length > 0

        Repeater {
            model: card.readings.otherDrives

            ColumnLayout {
                required property var modelData
                required property int index

                objectName: "drive." + modelData.id
                Layout.fillWidth: true
                spacing: 0

                RowDivider {
                    visible: index > 0
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    spacing: 14

                    IconTile {
                        size: 36
                        systemName: modelData.symbol
                    }
                    Row {
                        Layout.fillWidth: true
                        clip: true

                        KitText {
                            text: modelData.name
                            size: 15
                            weight: Font.Bold
                        }
                        KitText {
                            text: " · " + modelData.capacity
                            size: 15
                            weight: Font.Medium
                        }
                    }
                    KitText {
                        Layout.leftMargin: 12
                        text: card.readings.t.string("disk.noReport")
                        size: 13
                        weight: Font.Medium
                        color: Color.inkTertiary
                    }
                }
            }
        }
    }
}
