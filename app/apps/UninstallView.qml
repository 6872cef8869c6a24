import QtQuick
import QtQuick.Layouts
import Sorvane

// The uninstaller: the installed applications, narrowed by a search and a filter, ticked, one opened to
// show what it left behind, and removed with those leftovers from the dock after a confirmation. The
// first visit scans; the ticks and the open row live in the uninstaller model and outlast the page.
PageWithDock {
    id: view

    readonly property alias presenter: presenter

    UninstallPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
        onRemoved: keyboardList.focusedId = null
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 18

        SectionHeader {
            title: presenter.texts["nav.uninstall"] ?? ""
        }

        KitText {
            objectName: "resultNote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: presenter.resultNote
            textFormat: Text.PlainText
            size: 13
            weight: Font.DemiBold
            color: Color.inkSecondary
            wrapMode: Text.Wrap
        }

        KitText {
            objectName: "goneNote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: presenter.goneNote
            textFormat: Text.PlainText
            size: 13
            weight: Font.Medium
            color: Color.inkSecondary
            wrapMode: Text.WordWrap
        }

        // A command in it is held together: a line breaks only between words.
        KitText {
            objectName: "packageNote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: presenter.packageNote
            textFormat: Text.PlainText
            size: 13
            weight: Font.Medium
            color: Color.warning
            wrapMode: Text.WordWrap
        }

        KitText {
            objectName: "keptNote"
            Layout.fillWidth: true
            visible: text.length > 0
            text: presenter.keptNote
            textFormat: Text.PlainText
            size: 13
            weight: Font.Medium
            color: Color.warning
            wrapMode: Text.WordWrap
        }

        ColumnLayout {
            objectName: "unusedSummary"
            visible: presenter.showSummary
            spacing: 6

            KitText {
                text: presenter.texts["uninstall.unusedKicker"] ?? ""
                size: 13
                weight: Font.DemiBold
                color: Color.inkSecondary
            }
            BigFigure {
                Layout.fillWidth: true
                size: 64
                text: presenter.summaryFigure
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Item {
                Layout.fillWidth: true
                implicitHeight: 40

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
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    spacing: 9

                    Symbol {
                        name: "magnifyingglass"
                        size: 13
                        color: Color.inkTertiary
                    }
                    TextInput {
                        id: searchField

                        objectName: "search"
                        Layout.fillWidth: true
                        font.family: Fonts.family
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: Color.ink
                        selectByMouse: true
                        activeFocusOnTab: true
                        clip: true
                        onTextEdited: presenter.search = text
                        Accessible.name: presenter.searchPlaceholder

                        KitText {
                            visible: searchField.text.length === 0
                            text: presenter.searchPlaceholder
                            size: 13.5
                            weight: Font.Medium
                            color: Color.inkTertiary
                        }
                    }
                }
                FocusRing {
                    radius: 20
                    shown: searchField.activeFocus
                }
            }
            Item {
                implicitWidth: filterRow.implicitWidth + 6
                implicitHeight: filterRow.implicitHeight + 6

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
                SegmentedRow {
                    id: filterRow

                    objectName: "filter"
                    x: 3
                    y: 3
                    spacing: 2
                    options: presenter.filterOptions
                    selection: presenter.filter
                    onSelect: value => presenter.filter = value
                }
            }
        }

        ScanProgressCard {
            objectName: "progress"
            Layout.fillWidth: true
            visible: presenter.loading
            title: presenter.texts["uninstall.loading"] ?? ""
            progress: presenter.progress
            icon: "square.grid.2x2"
        }

        GlassList {
            objectName: "appList"
            visible: !presenter.loading

            KeyboardList {
                id: keyboardList

                Layout.fillWidth: true
                ids: presenter.ids

                KitText {
                    objectName: "noMatch"
                    Layout.fillWidth: true
                    Layout.margins: 28
                    visible: presenter.noMatch
                    horizontalAlignment: Text.AlignHCenter
                    text: presenter.texts["uninstall.noMatch"] ?? ""
                    size: 13
                    weight: Font.Medium
                    color: Color.inkTertiary
                }

                Repeater {
                    model: presenter.rows

                    ColumnLayout {
                        id: entry

                        required property int index
                        required property var row

                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: entry.index > 0
                        }
                        // The open application's block: its row as the head, then its own line and its
                        // leftovers on a rounded fill, then the footnote. The row itself is the same line
                        // open or closed, so it keeps the keyboard focus.
                        Item {
                            objectName: entry.row.expanded ? "openBlock" : ""
                            Layout.fillWidth: true
                            Layout.topMargin: entry.row.expanded ? 6 : 0
                            implicitHeight: block.implicitHeight

                            Rectangle {
                                visible: entry.row.expanded
                                anchors.fill: parent
                                anchors.leftMargin: 6
                                anchors.rightMargin: 6
                                radius: 20
                                color: Color.subtleFill
                            }
                            ColumnLayout {
                                id: block

                                width: parent.width
                                spacing: 0

                                AppRow {
                                    presenter: view.presenter
                                    list: keyboardList
                                    app: entry.row
                                }
                                Repeater {
                                    model: entry.row.expanded ? presenter.lines : []

                                    LeftoverLine {
                                        required property var row

                                        presenter: view.presenter
                                        line: row
                                    }
                                }
                            }
                        }
                        KitText {
                            objectName: "footnote"
                            visible: entry.row.expanded
                            Layout.fillWidth: true
                            Layout.leftMargin: 22
                            Layout.rightMargin: 22
                            Layout.topMargin: 10
                            // 4 below the text and 6 below the block
                            Layout.bottomMargin: 10
                            text: entry.row.expanded ? presenter.footnote : ""
                            size: 11.5
                            weight: Font.Medium
                            color: Color.inkTertiary
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }

    dockShown: presenter.showDock
    bar: RowLayout {
        objectName: "dockBar"
        spacing: 16

        ColumnLayout {
            Layout.preferredWidth: Math.min(Math.max(headline.implicitWidth, detail.implicitWidth), 460)
            spacing: 2

            KitText {
                id: headline

                objectName: "dockHeadline"
                Layout.fillWidth: true
                text: presenter.dockHeadline
                size: 15
                weight: Font.Black
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            KitText {
                id: detail

                objectName: "dockDetail"
                Layout.fillWidth: true
                text: presenter.dockDetail
                size: 13
                weight: Font.Medium
                // Tertiary ink is too faint on the lime.
                color: presenter.dockWarning ? Color.warning : Color.inkSecondary
                wrapMode: Text.Wrap
            }
        }
        PrimaryButton {
            objectName: "uninstallButton"
            large: true
            destructive: true
            text: presenter.texts["uninstall.go"] ?? ""
            enabled: presenter.goEnabled
            onClicked: confirmDialog.shown = true
        }
    }

    StartupRemovalDialog {
        id: confirmDialog

        objectName: "confirmDialog"
        title: presenter.confirmTitle
        message: presenter.confirmDetail
        actionText: presenter.texts["uninstall.go"] ?? ""
        cancelText: presenter.texts["common.cancel"] ?? ""
        paths: presenter.confirmPaths
        listText: presenter.confirmListText
        hideText: presenter.texts["uninstall.confirmHide"] ?? ""
        onAccepted: {
            shown = false
            presenter.remove()
        }
        onDismissed: shown = false
    }

    Component.onCompleted: if (visible) presenter.appear()
    onVisibleChanged: visible ? presenter.appear() : presenter.disappear()
    Component.onDestruction: presenter.disappear()
}
