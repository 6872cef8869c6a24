import QtQuick
import QtQuick.Layouts
import Sorvane

// One area of the sidebar: its symbol and name, a dot when the area asks for attention and is not the
// one shown. A click, space or return leads to the area's first section unless the area is already
// shown; the up and down arrows move the focus along the column.
HandButton {
    id: row

    required property string area
    required property SidebarPresenter presenter
    readonly property bool selected: presenter.selectedArea === area
    readonly property bool dotShown: !selected && presenter.attention.indexOf(area) >= 0

    signal step(int by)

    objectName: "sidebarRow." + area
    focusPolicy: Qt.TabFocus
    Keys.onUpPressed: step(-1)
    Keys.onDownPressed: step(1)
    Accessible.name: title.text
    Accessible.selected: selected

    contentItem: Item {
        implicitWidth: label.implicitWidth + 28
        implicitHeight: 46

        Rectangle {
            anchors.fill: parent
            visible: !row.selected && row.hovered
            radius: 15
            color: Color.hoverTint
        }
        GlassSurface {
            anchors.fill: parent
            visible: row.selected
            radius: 15
        }

        RowLayout {
            id: label

            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            spacing: 13

            Item {
                implicitWidth: 22
                implicitHeight: symbol.implicitHeight
                Accessible.ignored: true

                Symbol {
                    id: symbol

                    anchors.centerIn: parent
                    name: row.presenter.symbols[row.area]
                    size: 16
                    weight: Font.Medium
                    color: row.selected ? Color.ink : Color.inkSecondary
                }
            }
            KitText {
                id: title

                Layout.fillWidth: true
                text: row.presenter.titles[row.area] ?? ""
                size: 15
                weight: row.selected ? Fonts.heavy : Font.DemiBold
                color: row.selected ? Color.ink : Color.inkSecondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Rectangle {
                objectName: "attentionDot"
                visible: row.dotShown
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: Color.good
                Accessible.role: Accessible.Indicator
                Accessible.name: row.presenter.attentionLabel
            }
        }
    }

    onClicked: presenter.select(area)
}
