import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The startup-items page: how many jobs start with the session, a warning about suspicious ones, the items
// that need a look and the fine ones, a confirmed removal per item, and a bar that removes the broken ones.
Item {
    id: view

    readonly property alias presenter: presenter
    // The item the confirmation asks about: { id, label }.
    property var pendingRemoval: null
    // The bar docks over the page only while some broken item can be removed now.
    readonly property bool barShown: presenter.brokenBarText !== ""

    StartupPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    PageLayout {
        id: page

        anchors.fill: parent
        bottomInset: view.barShown ? 68 : 0
        hasDock: view.barShown

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.startup"] ?? ""
        }

        SummaryHeader {
            objectName: "summary"
            visible: presenter.summaryShown
            kicker: presenter.texts["startup.summaryKicker"] ?? ""
            figure: BigFigure {
                objectName: "figure"
                size: 44
                text: presenter.figureText
            }
            detail: KitText {
                objectName: "detail"
                Layout.fillWidth: true
                text: presenter.detailText
                size: 15
                weight: Font.Medium
                color: presenter.needsAttention ? Color.warning : Color.inkSecondary
            }
            trailing: RescanButton {
                objectName: "rescan"
                enabled: !presenter.scanning
                onClicked: presenter.rescan()
            }
        }

        Rectangle {
            objectName: "alertBanner"
            visible: presenter.alertTitle !== ""
            Layout.fillWidth: true
            implicitHeight: banner.implicitHeight + 36
            radius: 20
            color: Color.criticalFill

            RowLayout {
                id: banner

                anchors.fill: parent
                anchors.margins: 18
                spacing: 12

                Symbol {
                    Layout.alignment: Qt.AlignTop
                    name: "exclamationmark.shield.fill"
                    size: 20
                    color: Color.critical
                    Accessible.ignored: true
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    KitText {
                        text: presenter.alertTitle
                        size: 16
                        weight: Font.DemiBold
                        color: Color.critical
                    }
                    KitText {
                        Layout.fillWidth: true
                        text: presenter.texts["startup.alertDetail"] ?? ""
                        size: 14
                        weight: Font.Medium
                        color: Color.critical
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        Card {
            objectName: "progress"
            visible: presenter.scanning
            Layout.fillWidth: true
            padding: 24

            Controls.BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 28
                implicitHeight: 28
                running: presenter.scanning
            }
        }

        Repeater {
            model: presenter.sections

            ColumnLayout {
                id: section

                required property var modelData

                objectName: "section." + modelData.key
                Layout.fillWidth: true
                spacing: 8

                RecHeader {
                    text: section.modelData.header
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
                            StartupRow {
                                Layout.fillWidth: true
                                row: entry.modelData
                                onRemove: view.pendingRemoval = { id: entry.modelData.id, label: entry.modelData.label, title: entry.modelData.title }
                            }
                        }
                    }
                }
            }
        }
    }

    }

    ActionDock {
        objectName: "brokenBar"
        anchors.fill: parent
        visible: view.barShown
        contentWidth: page.columnWidth

        Row {
            spacing: 24

            KitText {
                anchors.verticalCenter: parent.verticalCenter
                text: presenter.brokenBarText
                size: 13
                weight: Font.Medium
                color: Color.inkSecondary
            }
            PrimaryButton {
                objectName: "removeBroken"
                anchors.verticalCenter: parent.verticalCenter
                large: true
                destructive: true
                text: presenter.texts["startup.removeBroken"] ?? ""
                onClicked: presenter.removeBroken()
            }
        }
    }

    StartupRemovalDialog {
        objectName: "confirmRemoval"
        shown: view.pendingRemoval !== null
        title: view.pendingRemoval ? presenter.confirmTitle(view.pendingRemoval.title) : ""
        message: presenter.texts["startup.confirmDetail"] ?? ""
        actionText: presenter.texts["startup.remove"] ?? ""
        cancelText: presenter.texts["common.cancel"] ?? ""
        onAccepted: {
            presenter.remove(view.pendingRemoval.id)
            view.pendingRemoval = null
        }
        onDismissed: view.pendingRemoval = null
    }

    Component.onCompleted: presenter.appear()
    onVisibleChanged: visible ? presenter.appear() : presenter.disappear()
}
