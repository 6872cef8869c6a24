import QtQuick
import QtQuick.Layouts
import Sorvane

// The title block of a page: an optional back link, the title, an optional subtitle that wraps.
Item {
    id: band

    property string title
    property string subtitle
    // The back link shows when it has a label; it emits `back`.
    property string backLabel
    signal back

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 2

    ColumnLayout {
        id: column

        x: 4
        width: band.width - 24
        spacing: 6

        HandButton {
            objectName: "backLink"
            visible: band.backLabel !== ""
            contentItem: ButtonLabel {
                text: band.backLabel
                symbol: "chevron.left"
                size: 13
                weight: Font.Bold
                color: Color.accentText
            }
            onClicked: band.back()
        }
        KitText {
            Layout.fillWidth: true
            text: band.title
            size: 28
            weight: Font.Bold
            font.letterSpacing: -0.7
            wrapMode: Text.Wrap
        }
        KitText {
            Layout.fillWidth: true
            visible: band.subtitle !== ""
            text: band.subtitle
            size: 14
            weight: Font.Medium
            color: Color.inkTertiary
            wrapMode: Text.Wrap
        }
    }
}
