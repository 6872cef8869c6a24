import QtQuick
import QtQuick.Layouts
import Sorvane

// The privacy page: the traces of the last privacy scan by browser, the locked rules apart, the removed
// count after a clean, and the remove button in the dock. Every showing starts a scan.
PageWithDock {
    id: view

    readonly property alias presenter: presenter

    PrivacyPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    Component.onCompleted: presenter.scan()

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.privacy"] ?? ""
        }

        Card {
            objectName: "cleanedCard"
            Layout.fillWidth: true
            visible: presenter.doneText !== ""
            padding: 20

            RowLayout {
                Layout.fillWidth: true
                spacing: 14

                IconTile {
                    systemName: "checkmark"
                    size: 40
                    foreground: Color.accentGlyph
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    KitText {
                        objectName: "doneText"
                        Layout.fillWidth: true
                        text: presenter.doneText
                        size: 16
                        weight: Font.Bold
                        color: Color.inkStrong
                    }
                    KitText {
                        Layout.fillWidth: true
                        text: presenter.texts["privacy.emptyTrash"] ?? ""
                        size: 14
                        weight: Font.Medium
                        color: Color.inkOnTint
                        wrapMode: Text.Wrap
                    }
                }
                SecondaryButton {
                    objectName: "openTrash"
                    text: presenter.texts["privacy.openTrash"] ?? ""
                    Accessible.name: text
                    onClicked: presenter.openTrash()
                }
            }
        }

        ScanningBand {
            objectName: "scanningBand"
            visible: presenter.listState === "scanning"
            text: presenter.texts["privacy.scanning"] ?? ""
        }

        Item {
            objectName: "nothingCard"
            Layout.fillWidth: true
            visible: presenter.listState === "nothing"
            implicitHeight: nothingMoment.implicitHeight + 60

            GlassSurface {
                anchors.fill: parent
                radius: 24
            }
            DoneMoment {
                id: nothingMoment

                anchors.centerIn: parent
                title: presenter.texts["privacy.nothing"] ?? ""
                detail: presenter.texts["privacy.nothingDetail"] ?? ""
            }
        }

        SummaryHeader {
            objectName: "summary"
            visible: presenter.listState === "results"
            kicker: presenter.texts["privacy.summaryKicker"] ?? ""
            figure: BigFigure {
                objectName: "figure"
                size: 44
                text: presenter.summaryText
            }
            detail: KitText {
                objectName: "running"
                Layout.fillWidth: true
                visible: presenter.runningText !== ""
                text: presenter.runningText
                size: 15
                weight: Font.Medium
                color: Color.warning
                wrapMode: Text.Wrap
            }
            trailing: RescanButton {
                objectName: "rescan"
                model: presenter.model
                onClicked: presenter.scan()
            }
        }

        Repeater {
            model: presenter.listState === "results" ? presenter.sections : []

            ColumnLayout {
                id: section

                required property var modelData

                objectName: "ownerSection." + (modelData.owner || "other")
                Layout.fillWidth: true
                spacing: 8

                RowLayout {
                    Layout.topMargin: 6
                    Layout.leftMargin: 4
                    spacing: 8

                    Item {
                        implicitWidth: 18
                        implicitHeight: 18

                        AppIconImage {
                            id: ownerIcon

                            anchors.fill: parent
                            visible: found
                            bundleIdentifier: section.modelData.owner
                            Accessible.ignored: true
                        }
                        Symbol {
                            anchors.centerIn: parent
                            visible: !ownerIcon.found
                            name: "globe"
                            size: 18 * 0.7
                            weight: Font.Bold
                            color: Color.inkTertiary
                        }
                    }
                    KitText {
                        text: section.modelData.title
                        textFormat: Text.PlainText
                        size: 14
                        weight: Fonts.heavy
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
                            PrivacyRuleRow {
                                row: entry.modelData
                                presenter: view.presenter
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "lockedSection"
            Layout.fillWidth: true
            visible: presenter.listState === "results" && presenter.lockedTitle !== ""
            spacing: 8

            RowLayout {
                Layout.topMargin: 6
                Layout.leftMargin: 4
                spacing: 8

                Symbol {
                    name: "lock"
                    size: 13
                    weight: Font.Bold
                    color: Color.inkTertiary
                }
                KitText {
                    text: presenter.lockedTitle
                    size: 14
                    weight: Fonts.heavy
                    color: Color.inkSecondary
                }
            }
            GlassList {
                Layout.fillWidth: true

                Repeater {
                    model: presenter.lockedRows

                    ColumnLayout {
                        id: lockedEntry

                        required property var modelData
                        required property int index

                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: lockedEntry.index > 0
                        }
                        PrivacyRuleRow {
                            row: lockedEntry.modelData
                            presenter: view.presenter
                        }
                    }
                }
            }
        }
    }

    bar: Item {
        implicitWidth: dockRow.implicitWidth
        implicitHeight: dockRow.implicitHeight

        RowLayout {
            id: dockRow

            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 16

            KitText {
                objectName: "note"
                Layout.fillWidth: true
                text: presenter.texts["privacy.note"] ?? ""
                size: 13
                weight: Font.Medium
                color: Color.inkSecondary
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                objectName: "remove"
                large: true
                destructive: true
                text: presenter.texts["privacy.remove"] ?? ""
                enabled: presenter.removeEnabled
                onClicked: presenter.remove()
            }
        }
    }
}
