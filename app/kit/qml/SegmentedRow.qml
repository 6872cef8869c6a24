import QtQuick
import Sorvane

// A row of segments, one per option ({value, label}), with one pill behind the selected segment that
// moves to a new selection. A press on another segment reports its value through `select`; the row
// changes nothing itself, so the pill moves only when the owner stores the choice.
Item {
    id: row

    property var options: []
    property string selection
    property real spacing: 4
    signal select(string value)

    readonly property int selectedIndex: choice.selectedIndex
    readonly property Item selectedSegment: selectedIndex >= 0 && segments.count > selectedIndex
                                            ? segments.itemAt(selectedIndex) : null

    implicitWidth: strip.implicitWidth
    implicitHeight: strip.implicitHeight

    SegmentedChoice {
        id: choice

        options: row.options.map(option => option.value)
        selection: row.selection
        onPicked: option => row.select(option)
    }

    Item {
        id: pill

        objectName: "pill"
        visible: row.selectedSegment !== null
        x: row.selectedSegment ? row.selectedSegment.x : 0
        width: row.selectedSegment ? row.selectedSegment.width : 0
        height: row.selectedSegment ? row.selectedSegment.height : 0
        scale: row.selectedSegment ? row.selectedSegment.scale : 1

        MotionAnimation on x { token: Motion.quick }
        MotionAnimation on width { token: Motion.quick }

        Shadow {
            anchors.fill: parent
            radius: height / 2
            blur: 3
            offsetY: 1
            color: Qt.rgba(0, 0, 0, 0.1)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Color.canvas
            border.width: 1
            border.color: Color.cardEdge
        }
    }

    Row {
        id: strip

        spacing: row.spacing

        Repeater {
            id: segments

            // By count, so that new labels relabel the segments rather than make new ones.
            model: row.options.length

            SegmentButton {
                required property int index
                readonly property var option: row.options[index] ?? ({ value: "", label: "" })

                objectName: "segment-" + option.value
                text: option.label
                selected: index === choice.selectedIndex
                onClicked: choice.press(option.value)
            }
        }
    }
}
