import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvane

// The junk page: the first scan starts when the page opens without a result; the groups of the report
// with their switches; the dock with the selected total and the clean button while anything is
// selected; and, once a clean has finished, the clean-up result screen until Done. A clean that would delete
// anything for good asks first.
Item {
    id: view

    readonly property alias presenter: presenter

    JunkPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    PageWithDock {
        id: page

        objectName: "junkPage"
        anchors.fill: parent
        visible: presenter.pageMode !== "result"
        dockShown: presenter.pageMode === "dock"

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14

            SummaryHeader {
                objectName: "summary"
                kicker: presenter.texts["junk.found"] ?? ""
                figure: [
                    ScanningFigure {
                        objectName: "scanningFigure"
                        visible: !presenter.hasReport
                        text: presenter.texts["junk.scanning"] ?? ""
                    },
                    BigFigure {
                        objectName: "figure"
                        visible: presenter.hasReport
                        size: 64
                        text: presenter.figureText
                    }
                ]
                detail: KitText {
                    objectName: "cancelledNotice"
                    visible: presenter.cancelledVisible
                    text: presenter.texts["scan.cancelled"] ?? ""
                    size: 15
                    weight: Font.Medium
                    color: Color.inkTertiary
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
                        onClicked: presenter.rescan()
                    }
                ]
            }

            ScanProgressCard {
                objectName: "progressCard"
                visible: presenter.showsProgress
                title: presenter.texts["junk.scanning"] ?? ""
                progress: presenter.progress
                icon: "magnifyingglass"
                cancelTitle: presenter.texts["common.cancel"] ?? ""
                cancelAction: () => presenter.cancel()
            }

            GlassList {
                objectName: "groupList"
                visible: presenter.listState === "list"

                Repeater {
                    model: presenter.groups

                    ColumnLayout {
                        id: entry

                        required property int index
                        required property string ruleId
                        required property real fraction

                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: entry.index > 0
                        }
                        // The row has a presenter of its own, so the page's is named through the view.
                        JunkGroupRow {
                            model: view.presenter.model
                            ruleId: entry.ruleId
                            fraction: entry.fraction
                            open: view.presenter.expanded.includes(entry.ruleId)
                            onToggleRequested: view.presenter.toggle(entry.ruleId)
                        }
                    }
                }
            }

            // Nothing to clean: the check mark on a glass card.
            Item {
                objectName: "emptyCard"
                Layout.fillWidth: true
                visible: presenter.listState === "empty"
                implicitHeight: emptyMoment.implicitHeight + 60

                GlassSurface {
                    anchors.fill: parent
                    radius: 24
                }
                DoneMoment {
                    id: emptyMoment

                    anchors.centerIn: parent
                    title: presenter.texts["junk.empty"] ?? ""
                    detail: ""
                }
            }

            // Linux grants every location to the user's own programs, so there is no setting to offer.
            RowLayout {
                objectName: "accessHint"
                Layout.leftMargin: 6
                Layout.rightMargin: 6
                visible: presenter.showsAccessHint
                spacing: 10

                Symbol {
                    name: "lock"
                    size: 13
                    weight: Font.Bold
                    color: Color.inkTertiary
                }
                KitText {
                    Layout.fillWidth: true
                    text: presenter.texts["junk.fda"] ?? ""
                    size: 13
                    weight: Font.Medium
                    color: Color.inkSecondary
                    wrapMode: Text.Wrap
                }
            }
        }

        bar: [
            ColumnLayout {
                spacing: 2

                RowLayout {
                    spacing: 8

                    KitText {
                        text: presenter.texts["junk.selected"] ?? ""
                        size: 13
                        weight: Font.DemiBold
                        color: Color.inkSecondary
                    }
                    KitText {
                        objectName: "selectedTotal"
                        text: presenter.selectedText
                        size: 16
                        weight: Fonts.heavy
                    }
                    Pill {
                        objectName: "dryRunPill"
                        visible: presenter.showsDryRun
                        text: presenter.texts["settings.dryRun"] ?? ""
                        tone: Pill.Tone.Warning
                    }
                }
                KitText {
                    objectName: "deleteDetail"
                    visible: presenter.showsDeleteDetail
                    text: presenter.texts["junk.deleteDetail"] ?? ""
                    size: 13
                    weight: Font.Medium
                    // Tertiary ink is too faint on the lime.
                    color: Color.inkSecondary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            },
            PrimaryButton {
                id: cleanButton

                objectName: "cleanNow"
                large: true
                destructive: presenter.showsDeleteDetail
                text: presenter.cleaning ? "" : (presenter.texts["junk.cleanNow"] ?? "")
                Accessible.name: presenter.texts["junk.cleanNow"] ?? ""
                enabled: presenter.cleanEnabled
                // Keeps its width while the label gives way to the spinner.
                Layout.minimumWidth: implicitWidth
                onClicked: presenter.clean()

                Shape {
                    objectName: "cleanSpinner"
                    anchors.centerIn: parent
                    visible: presenter.cleaning
                    width: 18
                    height: 18

                    ShapePath {
                        strokeColor: Color.onLime
                        strokeWidth: 2.5
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap

                        PathAngleArc {
                            centerX: 9
                            centerY: 9
                            radiusX: 7.5
                            radiusY: 7.5
                            startAngle: 0
                            sweepAngle: 270
                        }
                    }
                    RotationAnimator on rotation {
                        running: presenter.cleaning
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                    }
                }
            }
        ]

        Shortcut {
            sequences: ["Ctrl+Return", "Ctrl+Enter"]
            enabled: presenter.pageMode === "dock" && presenter.cleanEnabled
            onActivated: presenter.clean()
        }
    }

    StartupRemovalDialog {
        objectName: "forGoodConfirm"
        shown: presenter.confirmingForGood
        title: presenter.forGoodTitle
        message: presenter.texts["junk.forGoodDetail"] ?? ""
        actionText: presenter.texts["junk.forGoodAction"] ?? ""
        cancelText: presenter.texts["common.cancel"] ?? ""
        onAccepted: presenter.confirmForGood()
        onDismissed: presenter.dismissForGood()
    }

    Loader {
        objectName: "resultLoader"
        anchors.fill: parent
        active: presenter.pageMode === "result"

        sourceComponent: CleanupResultView {
            feature: "junk"
            // The result view's own presenter would shadow this page's.
            onDone: view.presenter.dismissResult()
        }
    }

    Component.onCompleted: presenter.appear()
}
