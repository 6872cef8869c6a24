import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The extensions page: how many extensions there are and how many are on, then one list per kind with a
// switch for each switchable extension and, for a plug-in, Trash or Show in folder.
PageLayout {
    id: view

    readonly property alias presenter: presenter

    ExtensionsPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    bottomInset: 0
    hasDock: false

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.extensions"] ?? ""
        }

        RowLayout {
            objectName: "summary"
            visible: presenter.listState === "list"
            Layout.fillWidth: true
            spacing: 20

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4

                KitText {
                    text: presenter.texts["ext.summaryKicker"] ?? ""
                    size: 14
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                }
                BigFigure {
                    objectName: "figure"
                    size: 44
                    text: presenter.figureText
                }
                KitText {
                    objectName: "detail"
                    text: presenter.detailText
                    size: 15
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
            }
            RescanButton {
                objectName: "rescan"
                onClicked: presenter.rescan()
            }
        }

        ScanningBand {
            objectName: "scanningBand"
            visible: presenter.listState === "scanning"
            text: presenter.texts["ext.scanning"] ?? ""
        }
        ColumnLayout {
            objectName: "emptyState"
            visible: presenter.listState === "empty"
            Layout.fillWidth: true
            spacing: 16

            EmptyStateCard {
                Layout.fillWidth: true
                icon: "puzzlepiece.extension"
                text: presenter.texts["ext.none"] ?? ""
                minHeight: 240
                weight: Font.Medium
            }
            // The empty list would otherwise strand the user until the next start.
            RescanButton {
                objectName: "emptyRescan"
                Layout.alignment: Qt.AlignHCenter
                onClicked: presenter.rescan()
            }
        }

        Repeater {
            model: presenter.sections

            ColumnLayout {
                id: section

                required property var modelData

                objectName: "kind." + modelData.kind
                Layout.fillWidth: true
                spacing: 24

                RowLayout {
                    spacing: 8

                    Symbol {
                        name: section.modelData.symbol
                        size: 12
                        weight: Font.Bold
                        color: Color.accentText
                    }
                    KitText {
                        text: section.modelData.header
                        size: 14
                        weight: Font.Black
                        color: Color.inkSecondary
                    }
                }
                GlassList {
                    Layout.fillWidth: true

                    Repeater {
                        model: section.modelData.rows

                        ColumnLayout {
                            id: entry

                            required property var modelData
                            required property int index

                            Layout.fillWidth: true
                            spacing: 0

                            RowDivider {
                                visible: entry.index > 0
                            }
                            ExtensionRow {
                                Layout.fillWidth: true
                                row: entry.modelData
                                presenter: view.presenter
                            }
                        }
                    }
                }
            }
        }
    }

    Component.onCompleted: presenter.appear()
    onVisibleChanged: if (visible) presenter.appear()
}
