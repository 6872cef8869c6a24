import QtQuick
import QtQuick.Layouts
import Sorvane

// The duplicates page in one of its two modes: duplicate files, or similar photos (`photos`). A prompt
// until the first scan, the progress card while one runs, then the summary and the groups with the copy
// that stays marked, and the dock that sends the ticked copies to the Trash.
Item {
    id: view

    property bool photos: false
    readonly property alias presenter: presenter

    DuplicatesPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
        photos: view.photos
    }

    // The dock comes and goes with the results, each way with a page of its own.
    Loader {
        anchors.fill: parent
        sourceComponent: presenter.dockShown ? dockedPage : plainPage
    }
    Component {
        id: dockedPage

        PageWithDock {
            Loader {
                Layout.fillWidth: true
                sourceComponent: pageColumn
            }

            bar: RowLayout {
                spacing: 24

                KitText {
                    objectName: "keepsOne"
                    text: presenter.texts["dup.keepsOne"] ?? ""
                    size: 13
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
                PrimaryButton {
                    objectName: "trash"
                    large: true
                    text: presenter.trashTitle
                    enabled: presenter.trashEnabled
                    onClicked: presenter.trash()
                }
            }
        }
    }
    Component {
        id: plainPage

        PageLayout {
            bottomInset: 0

            Loader {
                Layout.fillWidth: true
                sourceComponent: pageColumn
            }
        }
    }

    Component {
        id: pageColumn

        ColumnLayout {
            spacing: 24

            SectionHeader {
                title: presenter.texts["title"] ?? ""
                subtitle: presenter.texts["subtitle"] ?? ""
            }
            ScanPrompt {
                objectName: "prompt"
                visible: presenter.content === "prompt" || presenter.content === "none"
                icon: presenter.promptIcon
                text: presenter.promptText
                action: presenter.promptAction
                onPerformed: presenter.scan()
            }
            ScanProgressCard {
                objectName: "progress"
                visible: presenter.content === "progress"
                title: presenter.texts["scanning"] ?? ""
                progress: presenter.progress
                icon: "magnifyingglass"
                cancelTitle: presenter.texts["common.cancel"] ?? ""
                cancelAction: () => presenter.cancel()
                cancelledText: presenter.cancelledText
            }
            SummaryHeader {
                objectName: "summary"
                visible: presenter.content === "results"
                kicker: presenter.texts["dup.canFree"] ?? ""
                figure: BigFigure {
                    objectName: "figure"
                    size: 64
                    text: presenter.figureText
                }
                detail: KitText {
                    objectName: "groupCount"
                    text: presenter.groupsText
                    size: 15
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
                trailing: RescanButton {
                    objectName: "rescan"
                    model: presenter.model
                    onClicked: presenter.scan()
                }
            }
            Repeater {
                model: presenter.content === "results" ? presenter.groups : null

                Loader {
                    id: group

                    required property string groupId
                    required property string header
                    required property QtObject entries

                    Layout.fillWidth: true
                    sourceComponent: view.photos ? photoGroup : fileGroup

                    Component {
                        id: fileGroup

                        ColumnLayout {
                            objectName: "fileGroup:" + group.groupId
                            spacing: 8

                            RecHeader {
                                text: group.header
                            }
                            GlassList {
                                Repeater {
                                    model: group.entries

                                    ColumnLayout {
                                        id: entry

                                        required property int index
                                        required property string path
                                        required property string name
                                        required property string folder
                                        required property string size
                                        required property bool kept
                                        required property bool selected

                                        Layout.fillWidth: true
                                        spacing: 0

                                        RowDivider {
                                            visible: entry.index > 0
                                        }
                                        DuplicateFileRow {
                                            presenter: view.presenter
                                            path: entry.path
                                            name: entry.name
                                            folder: entry.folder
                                            size: entry.size
                                            kept: entry.kept
                                            selected: entry.selected
                                        }
                                    }
                                }
                            }
                        }
                    }
                    Component {
                        id: photoGroup

                        Card {
                            objectName: "photoGroup:" + group.groupId
                            background: Color.cardFill
                            padding: 16
                            bordered: false

                            // Reaches 6 pt beyond the strip on every side, so that a photo's ring is not
                            // clipped.
                            Flickable {
                                Layout.fillWidth: true
                                Layout.preferredHeight: strip.implicitHeight + 12
                                Layout.margins: -6
                                contentWidth: strip.implicitWidth + 12
                                contentHeight: strip.implicitHeight + 12
                                flickableDirection: Flickable.HorizontalFlick
                                boundsBehavior: Flickable.StopAtBounds
                                clip: true

                                Row {
                                    id: strip

                                    x: 6
                                    y: 6
                                    spacing: 14

                                    Repeater {
                                        model: group.entries

                                        PhotoTile {
                                            presenter: view.presenter
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
