import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// The sidebar's summary of the last 30 days: the bytes freed and one bar per week. A click opens the
// report screen.
HandButton {
    id: card

    objectName: "monthCard"
    Accessible.name: presenter.freedText
    Accessible.description: presenter.cleanupsText

    MonthCardPresenter {
        id: presenter

        model: appModel
    }

    contentItem: Item {
        implicitWidth: content.implicitWidth + 28
        implicitHeight: content.implicitHeight + 24

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: card.hovered ? Color.hoverTint : "transparent"
        }

        RowLayout {
            id: content

            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.topMargin: 12
            anchors.bottomMargin: 12
            spacing: 10

            // Freed and trashed together outgrow the sidebar's width: the text wraps rather than lose its end.
            KitText {
                id: freed

                objectName: "freedText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                Layout.minimumWidth: 0
                text: presenter.freedText
                size: 13
                weight: Font.Bold
                color: Color.inkSecondary
                wrapMode: Text.Wrap
            }
            Row {
                objectName: "bars"
                Layout.alignment: Qt.AlignBottom
                // The flexible space of at least 4 pt, with the row's spacing on its far side.
                Layout.leftMargin: 4 + 10
                Layout.bottomMargin: 3
                Layout.preferredHeight: 16
                height: 16
                spacing: 3

                Repeater {
                    model: presenter.bars

                    Rectangle {
                        required property real modelData

                        y: 16 - height
                        width: 4
                        height: modelData
                        radius: 2
                        color: Color.accentMuted
                    }
                }
            }
        }
    }

    T.ToolTip {
        id: tip

        objectName: "monthCardTip"
        parent: card
        visible: card.hovered && presenter.cleanupsText !== ""
        delay: 600
        text: presenter.cleanupsText
        // Above the card, and above its text should a wrapped line ever stand out of it.
        y: Math.min(0, card.contentItem.y + content.y + freed.y) - height - 6
        // The template sizes nothing itself: without these its text would lie outside it.
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 8
        contentItem: KitText {
            text: tip.text
            size: 12
            weight: Font.DemiBold
        }
        background: GlassSurface {
            radius: 8
            shadow: false
        }
    }

    onClicked: presenter.open()
    // Unloaded under the pointer, the card cancels its pending tip, which would open nowhere.
    Component.onDestruction: tip.close()
}
