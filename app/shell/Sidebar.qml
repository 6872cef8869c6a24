import QtQuick
import QtQuick.Layouts
import Sorvane

// The column of areas at the window's leading edge: the product's mark, one row per area, the settings
// row and the month card at the bottom. 228 pt wide with its margins. Ctrl+1 and on open the areas in
// their order, settings last.
Item {
    id: sidebar

    implicitWidth: 14 + 206 + 8

    // The rows in their order, settings last.
    function rows() {
        const found = []
        for (let i = 0; i < rowColumn.children.length; ++i) {
            if (rowColumn.children[i].objectName.startsWith("sidebarRow."))
                found.push(rowColumn.children[i])
        }
        return found
    }
    function focusRow(from, by) {
        const all = rows()
        const next = all[Math.min(Math.max(all.indexOf(from) + by, 0), all.length - 1)]
        if (next)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    // One shortcut per row, in the rows' order.
    Repeater {
        model: sidebarPresenter.areas.length + 1

        Item {
            required property int index

            Shortcut {
                sequence: "Ctrl+" + (index + 1)
                onActivated: {
                    const row = sidebar.rows()[index]
                    if (!row)
                        return
                    sidebarPresenter.select(row.area)
                    // The next Tab goes on from the chosen area's row, into its page.
                    row.forceActiveFocus(Qt.ShortcutFocusReason)
                }
            }
        }
    }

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
            id: rowColumn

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
                    id: areaRow

                    required property string modelData

                    Layout.fillWidth: true
                    area: modelData
                    presenter: sidebarPresenter
                    onStep: by => sidebar.focusRow(areaRow, by)
                }
            }
            SidebarRow {
                id: settingsRow

                Layout.fillWidth: true
                area: "settings"
                presenter: sidebarPresenter
                onStep: by => sidebar.focusRow(settingsRow, by)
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
