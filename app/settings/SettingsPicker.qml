import QtQuick
import Sorvane

// The settings screen's segmented picker: a segmented row on a glass capsule with a 1-pt edge.
Item {
    id: picker

    property alias options: segments.options
    property alias selection: segments.selection
    readonly property alias row: segments
    signal select(string value)

    implicitWidth: segments.implicitWidth + 6
    implicitHeight: segments.implicitHeight + 6

    GlassBackground {
        anchors.fill: parent
        radius: 20
        fill: Color.cardFill
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: "transparent"
        border.width: 1
        border.color: Color.cardEdge
    }
    SegmentedRow {
        id: segments

        x: 3
        y: 3
        spacing: 4
        onSelect: value => picker.select(value)
    }
}
