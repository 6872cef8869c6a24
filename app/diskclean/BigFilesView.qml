import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Sorvane

// The large-files page: the files of the last scan, narrowed by size, age and kind, ticked row by row and
// moved to a folder or sent to the Trash from the dock. Everything but the chosen kind lives in the
// application model, so the page shows the kept result when it comes back.
PageWithDock {
    id: view

    readonly property alias presenter: presenter

    BigFilesPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.bigFiles"] ?? ""
        }

        SummaryHeader {
            objectName: "summary"
            kicker: presenter.texts["bigFiles.summaryKicker"] ?? ""
            help: presenter.texts["bigFiles.footnote"] ?? ""
            figure: [
                ScanningFigure {
                    visible: presenter.scanning
                    text: presenter.texts["bigFiles.scanning"] ?? ""
                },
                BigFigure {
                    objectName: "figure"
                    visible: !presenter.scanning
                    size: 64
                    text: presenter.figureText
                }
            ]
            detail: KitText {
                objectName: "detail"
                Layout.fillWidth: true
                visible: presenter.detailKind !== ""
                text: presenter.detailText
                size: 15
                weight: Font.Medium
                color: presenter.detailKind === "cancelled" ? Color.inkTertiary : Color.inkSecondary
                maximumLineCount: 1
                elide: Text.ElideMiddle
            }
            trailing: [
                SecondaryButton {
                    objectName: "cancel"
                    visible: presenter.scanning
                    text: presenter.texts["common.cancel"] ?? ""
                    Accessible.name: text
                    onClicked: presenter.cancel()
                },
                RescanButton {
                    objectName: "rescan"
                    visible: !presenter.scanning
                    model: presenter.model
                    enabled: presenter.rescanEnabled
                    onClicked: presenter.rescan()
                }
            ]
        }

        // Both drop-downs and the chip bar on one line while they fit, else the chips below.
        Item {
            id: filters

            readonly property bool wide: menus.implicitWidth + 12 + chipBar.implicitWidth <= width

            objectName: "filters"
            Layout.fillWidth: true
            implicitHeight: wide ? Math.max(menus.implicitHeight, chipBar.implicitHeight)
                                 : menus.implicitHeight + 12 + chipBar.implicitHeight

            Row {
                id: menus

                spacing: 12
                y: filters.wide ? (filters.height - height) / 2 : 0

                FilterMenu {
                    objectName: "sizeMenu"
                    title: presenter.texts["bigFiles.larger"] ?? ""
                    value: presenter.sizeValue
                    options: presenter.sizeOptions.map(o => ({ label: o.label, action: () => presenter.chooseSize(o.value) }))
                }
                FilterMenu {
                    objectName: "ageMenu"
                    title: presenter.texts["bigFiles.notOpened"] ?? ""
                    value: presenter.ageValue
                    options: presenter.ageOptions.map(o => ({ label: o.label, action: () => presenter.chooseAge(o.value) }))
                }
            }

            Item {
                id: chipBar

                objectName: "chipBar"
                x: filters.wide ? filters.width - width : 0
                y: filters.wide ? (filters.height - height) / 2 : menus.height + 12
                implicitWidth: chips.implicitWidth + 6
                implicitHeight: chips.implicitHeight + 6
                width: implicitWidth
                height: implicitHeight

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
                Row {
                    id: chips

                    x: 3
                    y: 3
                    spacing: 2

                    Repeater {
                        model: presenter.chips

                        ChipButton {
                            required property var modelData

                            objectName: "chip." + (modelData.kind || "all")
                            text: modelData.label
                            selected: presenter.kind === modelData.kind
                            clear: true
                            onClicked: presenter.kind = modelData.kind
                        }
                    }
                }
            }
        }

        ScanningBand {
            objectName: "scanningBand"
            visible: presenter.listState === "scanning"
            text: presenter.texts["bigFiles.scanning"] ?? ""
        }
        EmptyStateCard {
            objectName: "emptyState"
            visible: presenter.listState === "empty"
            icon: "doc"
            text: presenter.texts["bigFiles.none"] ?? ""
            minHeight: 260
            weight: Font.DemiBold
        }
        GlassList {
            objectName: "fileList"
            visible: presenter.listState === "list"

            KeyboardList {
                id: keyboardList

                Layout.fillWidth: true
                ids: presenter.ids

                Repeater {
                    model: presenter.files

                    ColumnLayout {
                        id: entry

                        required property int index
                        required property string path
                        required property string name
                        required property string folder
                        required property string lastUsed
                        required property string size
                        required property real fraction
                        required property bool selected

                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: entry.index > 0
                        }
                        BigFileRow {
                            presenter: view.presenter
                            list: keyboardList
                            path: entry.path
                            name: entry.name
                            folder: entry.folder
                            lastUsed: entry.lastUsed
                            size: entry.size
                            fraction: entry.fraction
                            selected: entry.selected
                        }
                    }
                }
            }
        }
    }

    bar: Item {
        // Pulled 18 pt towards the dock's leading edge.
        implicitWidth: actions.implicitWidth - 18
        implicitHeight: actions.implicitHeight

        Row {
            id: actions

            x: -18
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            SecondaryButton {
                objectName: "move"
                anchors.verticalCenter: parent.verticalCenter
                text: presenter.texts["bigFiles.move"] ?? ""
                symbol: "folder"
                enabled: presenter.actionsEnabled
                Accessible.description: presenter.texts["bigFiles.moveHint"] ?? ""
                Controls.ToolTip.text: Accessible.description
                Controls.ToolTip.visible: hovered
                Controls.ToolTip.delay: 600
                // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                Component.onDestruction: Controls.ToolTip.hide()
                onClicked: folderDialog.open()
            }
            PrimaryButton {
                objectName: "trash"
                anchors.verticalCenter: parent.verticalCenter
                large: true
                text: presenter.trashTitle
                enabled: presenter.actionsEnabled
                onClicked: presenter.trash()
            }
        }
    }

    FolderDialog {
        id: folderDialog

        title: presenter.texts["bigFiles.moveHint"] ?? ""
        acceptLabel: presenter.texts["bigFiles.movePrompt"] ?? ""
        onAccepted: presenter.move(selectedFolder)
    }

    Component.onCompleted: presenter.appear()
    onVisibleChanged: if (visible) presenter.appear()
}
