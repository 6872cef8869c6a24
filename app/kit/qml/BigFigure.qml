import QtQuick
import Sorvane

// A large number with its smaller unit on one baseline ("12.3 GB", or "已用 78%" with the words first);
// shrinks to half size at most when given less width than it needs.
Item {
    id: figure

    property string text
    property real size: 56
    readonly property var parts: Kit.figureParts(text)

    implicitWidth: row.implicitWidth
    implicitHeight: number.implicitHeight

    Item {
        id: row

        readonly property real fit: figure.width > 0 && implicitWidth > figure.width ? figure.width / implicitWidth : 1

        readonly property real gap: figure.size * 0.18

        implicitWidth: (lead.visible ? lead.implicitWidth + gap : 0) + number.implicitWidth
                       + (unit.visible ? gap + unit.implicitWidth : 0)
        width: implicitWidth
        height: number.implicitHeight
        transformOrigin: Item.Left
        scale: Math.max(0.5, fit)

        KitText {
            id: lead

            objectName: "lead"
            anchors.baseline: number.baseline
            visible: figure.parts.lead !== null
            text: figure.parts.lead ?? ""
            size: unit.size
            weight: Font.Medium
            color: Color.inkSecondary
            maximumLineCount: 1
        }
        // Proportional digits: Qt 6.4 cannot ask the font for tabular ones.
        KitText {
            id: number

            objectName: "number"
            x: lead.visible ? lead.implicitWidth + row.gap : 0
            text: figure.parts.number
            size: figure.size
            weight: Font.Light
            font.letterSpacing: -0.035 * figure.size
            color: Color.ink
            maximumLineCount: 1
        }
        KitText {
            id: unit

            objectName: "unit"
            anchors.left: number.right
            anchors.leftMargin: row.gap
            anchors.baseline: number.baseline
            visible: figure.parts.unit !== null
            text: figure.parts.unit ?? ""
            size: Math.max(figure.size * 0.34, 15)
            weight: Font.Medium
            color: Color.inkSecondary
            maximumLineCount: 1
        }
    }
}
