import QtQuick
import QtQuick.Layouts
import Sorvane

// What a feature's latest clean-up did: the time it took, the freed bytes and where they went, the items
// cleaned and those left alone with why, and Done (on Return) to go back. The feature's page shows it in
// its own place and decides what Done does.
PageLayout {
    id: view

    // The kind word the feature cleans under ("junk").
    property string feature
    readonly property alias presenter: presenter

    signal done()

    CleanupResultPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
        feature: view.feature
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 16

        Item {
            objectName: "heroCard"
            Layout.fillWidth: true
            implicitHeight: heroRow.implicitHeight + 80

            GlassSurface {
                anchors.fill: parent
                radius: 24
            }
            RowLayout {
                id: heroRow

                x: 40
                y: 40
                width: parent.width - 80
                spacing: 32

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    spacing: 14

                    Pill {
                        objectName: "timePill"
                        text: presenter.timeText
                        tone: Pill.Tone.Lime
                    }
                    KitText {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: presenter.title
                        size: 48
                        weight: Fonts.heavy
                        color: Color.accentInk
                        wrapMode: Text.Wrap
                    }
                    KitText {
                        objectName: "detail"
                        Layout.fillWidth: true
                        text: presenter.detail
                        size: 17
                        weight: Font.Medium
                        color: Color.inkOnTint
                        wrapMode: Text.Wrap
                    }
                }
                ScoreRing {
                    objectName: "scoreRing"
                    Layout.alignment: Qt.AlignVCenter
                    visible: presenter.showsScore
                    score: presenter.score
                    size: 140
                    track: Color.hoverFill
                    caption: presenter.scoreCaption
                    captionColor: Color.accentText
                    stroke: Color.accentBright
                    ink: Color.inkStrong
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Repeater {
                model: [
                    { name: "cleanedTile", label: presenter.cleanedLabel, figure: presenter.cleanedFigure,
                      detail: presenter.cleanedDetail, detailName: "cleanedSplit" },
                    { name: "leftAloneTile", label: presenter.leftAloneLabel, figure: presenter.leftAloneFigure,
                      detail: presenter.skipSummary, detailName: "skipSummary" }
                ]

                Rectangle {
                    required property var modelData

                    objectName: modelData.name
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 1
                    implicitHeight: tile.implicitHeight + 44
                    radius: 24
                    color: Color.cardFill

                    ColumnLayout {
                        id: tile

                        x: 22
                        y: 22
                        width: parent.width - 44
                        spacing: 4

                        KitText {
                            text: modelData.label
                            size: 14
                            weight: Font.DemiBold
                            color: Color.inkSecondary
                        }
                        KitText {
                            text: modelData.figure
                            size: 28
                            weight: Fonts.heavy
                        }
                        KitText {
                            objectName: modelData.detailName
                            Layout.fillWidth: true
                            visible: modelData.detail !== ""
                            text: modelData.detail
                            size: 13
                            weight: Font.Medium
                            color: Color.inkSecondary
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }

        RowLayout {
            spacing: 12

            PrimaryButton {
                objectName: "done"
                large: true
                text: presenter.doneText
                onClicked: view.done()
            }
            TertiaryButton {
                objectName: "openTrash"
                visible: presenter.showsOpenTrash
                text: presenter.openTrashText
                onClicked: presenter.openTrash()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.visible
        onActivated: view.done()
    }
}
