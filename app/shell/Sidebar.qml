import QtQuick
import QtQuick.Layouts
import Sorvane

// The column of areas at the window's leading edge: the product's mark, one row per area, the settings
// row and the month card at the bottom. 228 pt wide with its margins.
Item {
    id: sidebar

    implicitWidth: 14 + 206 + 8

    SidebarPresenter {
        id: sidebarPresenter

        model: appModel
    }

    GlassSurface {
        id: column

        x: 14
        y: 14
        width: 206
        height: sidebar.height - 28
        radius: 22

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.bottomMargin: 18
            spacing: 10

            RowLayout {
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 16
                Layout.bottomMargin: 28
                spacing: 10

                // Drawn at 38 pt, laid out as 30.
                Item {
                    implicitWidth: 30
                    implicitHeight: 30
                    Accessible.ignored: true

                    Image {
                        anchors.centerIn: parent
                        width: 38
                        height: 38
                        source: applicationIcon
                        sourceSize: Qt.size(76, 76)
                        smooth: true
                    }
                }
                KitText {
                    text: "Sorvane"
                    size: 17
                    weight: Fonts.heavy
                }
            }

            Repeater {
                model: sidebarPresenter.areas

                SidebarRow {
                    required property string modelData

                    Layout.fillWidth: true
                    area: modelData
                    presenter: sidebarPresenter
                }
            }
            SidebarRow {
                Layout.fillWidth: true
                area: "settings"
                presenter: sidebarPresenter
            }

            Item {
                Layout.fillHeight: true
                Layout.minimumHeight: 8
            }

            MonthCard {
                Layout.fillWidth: true
            }
        }
    }
}
