import QtQuick
import QtQuick.Layouts
import Sorvane

// The lime capsule of a page's main actions, centred over the page column and 14 pt above the bottom.
// Its controls see the light scheme and `Environment.onLimeDock`, which turns the buttons to their dock
// look.
Item {
    id: dock

    // The page column's width, margins included; 0 until the page reports it.
    property real contentWidth: 0
    default property alias bar: row.data

    // The region the capsule centres in: the column without its margins, or everything right of the
    // leading margin before the first report.
    readonly property real regionWidth: contentWidth > 0 ? Math.max(contentWidth - 80, 0) : Math.max(width - 40, 0)

    Item {
        id: capsule

        // A capsule of one line; a note wrapped over more lines grows it, and its ends stay round enough
        // not to cut into the lines.
        readonly property real radius: Math.min(height / 2, 28)

        objectName: "capsule"
        x: 40 + (dock.regionWidth - width) / 2
        y: dock.height - 14 - height
        width: row.implicitWidth + 26 + 8
        height: Math.max(56, row.implicitHeight + 16)

        SoftShadow {
            anchors.fill: parent
            cornerRadius: capsule.radius

            ShadowLayer {
                blur: 28
                offsetY: 16
                color: Qt.rgba(0x3F / 255, 0x8F / 255, 0x1E / 255, 0.45)
            }
            ShadowLayer {
                blur: 5
                offsetY: 3
                color: Qt.rgba(0, 0, 0, 0.12)
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: capsule.radius
            color: Color.lime
        }
        // A 1-pt highlight along the upper edge, fading out towards the middle.
        Item {
            width: parent.width
            height: parent.height / 2
            clip: true

            Rectangle {
                width: parent.width
                height: parent.height * 2
                radius: capsule.radius
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.6) }
                    GradientStop { position: 0.5; color: "transparent" }
                }
            }
            Rectangle {
                x: 1
                y: 1
                width: parent.width - 2
                height: parent.height * 2 - 2
                radius: capsule.radius - 1
                color: Color.lime
            }
        }
        RowLayout {
            id: row

            x: 26
            anchors.verticalCenter: parent.verticalCenter
            spacing: 24
            Environment.colorScheme: Environment.Light
            Environment.onLimeDock: true
        }
    }
}
