import QtQuick
import QtQuick.Templates as T
import Sorvane

// A drop-down filter: "title value ⌄" on a glass capsule; its menu lists the options and runs the chosen
// one's action. `options` are { label, action }.
HandButton {
    id: menu

    property string title
    property string value
    property var options: []

    leftPadding: 16
    rightPadding: 16
    implicitHeight: 36
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: title + " " + value

    contentItem: Row {
        spacing: 6

        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: menu.title
            weight: Font.DemiBold
            color: Color.inkSecondary
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            text: menu.value
            weight: Font.DemiBold
            color: Color.ink
        }
        Symbol {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 10
            weight: Font.Bold
            color: Color.ink
        }
    }

    background: Item {
        GlassBackground {
            anchors.fill: parent
            radius: 18
            fill: Color.cardFill
        }
        Rectangle {
            anchors.fill: parent
            radius: 18
            color: "transparent"
            border.width: 1
            border.color: Color.cardEdge
        }
    }

    onClicked: dropDown.open()

    T.Popup {
        id: dropDown

        objectName: "popup"
        y: menu.height + 4
        padding: 6
        focus: true
        implicitWidth: Math.max(menu.width, list.implicitWidth + leftPadding + rightPadding)
        implicitHeight: list.implicitHeight + topPadding + bottomPadding

        // Opaque: the rows under the menu must not show through it.
        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: 14
                color: Color.canvas
            }
            GlassSurface {
                anchors.fill: parent
                radius: 14
            }
        }
        contentItem: Column {
            id: list

            DialogFocus {
                popup: dropDown
                initial: choices.count > 0 ? choices.itemAt(0) : null
            }
            Repeater {
                id: choices

                model: menu.options

                HandButton {
                    required property var modelData
                    required property int index

                    objectName: "option" + index
                    width: Math.max(implicitWidth, list.width)
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 7
                    bottomPadding: 7
                    Accessible.name: modelData.label
                    contentItem: KitText {
                        text: modelData.label
                        weight: Font.DemiBold
                        color: Color.ink
                    }
                    background: Rectangle {
                        radius: 8
                        color: parent.hovered ? Color.hoverTint : "transparent"
                    }
                    onClicked: {
                        dropDown.close()
                        modelData.action()
                    }
                }
            }
        }
    }
}
