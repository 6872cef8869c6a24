import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// The space map: one folder at a time, measured when it is first opened, as a breadcrumb with the
// folder's total, a treemap of its largest entries and a list of its entries. Measured folders open on a
// click; a row's menu opens any folder, shows the entry in the file manager or, for entries of the home
// folder, moves it to the Trash after asking, and says why when the entry stayed.
PageLayout {
    id: view

    readonly property alias presenter: presenter

    SpaceMapPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.spaceMap"] ?? ""
        }

        ColumnLayout {
            objectName: "breadcrumb"
            visible: presenter.hasEntries
            spacing: 10

            RowLayout {
                spacing: 6

                Repeater {
                    model: presenter.crumbs

                    RowLayout {
                        required property var modelData
                        required property int index

                        spacing: 6

                        Symbol {
                            visible: index > 0
                            name: "chevron.right"
                            size: 10
                            weight: Font.Bold
                            color: Color.inkTertiary
                        }
                        HandButton {
                            objectName: "crumb" + index
                            Accessible.name: modelData.name
                            contentItem: KitText {
                                text: modelData.name
                                size: 14
                                weight: modelData.last ? Font.Bold : Font.DemiBold
                                color: modelData.last ? Color.ink : Color.accentStrong
                            }
                            onClicked: presenter.openCrumb(index)
                        }
                    }
                }
            }
            BigFigure {
                objectName: "total"
                size: 48
                text: presenter.totalText
            }
        }

        Card {
            objectName: "trashFailure"
            visible: presenter.trashFailure !== ""
            padding: 14

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Symbol {
                    name: "exclamationmark.circle"
                    size: 14
                    weight: Font.Bold
                    color: Color.warning
                }
                KitText {
                    objectName: "trashFailureText"
                    Layout.fillWidth: true
                    text: presenter.trashFailure
                    size: 13
                    weight: Font.DemiBold
                    color: Color.warning
                    wrapMode: Text.Wrap
                }
                TertiaryButton {
                    objectName: "trashFailureDismiss"
                    text: presenter.texts["common.ok"] ?? ""
                    onClicked: presenter.dismissTrashFailure()
                }
            }
        }

        ScanProgressCard {
            objectName: "progressCard"
            visible: presenter.showsProgress
            title: presenter.texts["space.measuring"] ?? ""
            progress: presenter.progress
            icon: "magnifyingglass"
            cancelTitle: presenter.texts["common.cancel"] ?? ""
            cancelAction: () => presenter.cancel()
            cancelledText: presenter.cancelledText
        }

        Card {
            objectName: "emptyCard"
            visible: presenter.showsEmpty
            padding: 24

            KitText {
                text: presenter.texts["space.empty"] ?? ""
                size: 15
                weight: Font.Medium
                color: Color.inkSecondary
            }
        }

        Item {
            id: mapCard

            objectName: "treemap"
            Layout.fillWidth: true
            visible: presenter.hasEntries
            implicitHeight: 340

            onWidthChanged: presenter.mapWidth = width
            Component.onCompleted: presenter.mapWidth = width

            GlassSurface {
                anchors.fill: parent
                radius: 26
            }
            Repeater {
                model: presenter.tiles

                HandButton {
                    id: tile

                    required property var modelData

                    objectName: "tile" + modelData.index
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    enabled: modelData.openable
                    Accessible.name: modelData.name
                    Controls.ToolTip.text: modelData.name
                    Controls.ToolTip.visible: tileHover.hovered
                    Controls.ToolTip.delay: 600
                    // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                    Component.onDestruction: Controls.ToolTip.hide()
                    onClicked: presenter.openTile(modelData.index)

                    HoverHandler {
                        id: tileHover
                    }
                    background: Rectangle {
                        radius: 12
                        // Indexes the ramp list, not a lookup at call time, so a change of appearance repaints it.
                        color: Color.ramp[Math.min(Math.max(tile.modelData.index, 0), Color.ramp.length - 1)]
                    }
                    // The labels sit on a plate of the canvas colour, so they read on the saturated shades too.
                    contentItem: Item {
                        Rectangle {
                            objectName: "tileLabel"
                            x: 6
                            y: 6
                            width: Math.min(parent.width - 12, labels.implicitWidth + 8)
                            height: labels.implicitHeight + 8
                            radius: 7
                            color: Qt.alpha(Color.canvas, 0.6)
                            visible: tile.modelData.showsLabel

                            ColumnLayout {
                                id: labels

                                x: 4
                                y: 4
                                width: parent.width - 8
                                spacing: 2

                                KitText {
                                    Layout.fillWidth: true
                                    text: tile.modelData.name
                                    size: 12
                                    weight: Font.DemiBold
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                KitText {
                                    text: tile.modelData.sizeText
                                    size: 11
                                    weight: Font.Medium
                                    color: Color.inkSecondary
                                }
                            }
                        }
                    }
                }
            }
        }

        Card {
            objectName: "entryList"
            visible: presenter.hasEntries
            padding: 6

            Repeater {
                model: presenter.rows

                ColumnLayout {
                    id: entry

                    required property var modelData
                    required property int index

                    objectName: "row" + index
                    Layout.fillWidth: true
                    spacing: 0

                    RowDivider {
                        visible: entry.index > 0
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: rowContent.implicitHeight + 20

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                        MouseArea {
                            objectName: "rowClick"
                            anchors.fill: parent
                            onClicked: presenter.openRow(entry.index)
                        }
                        RowLayout {
                            id: rowContent

                            x: 14
                            y: 10
                            width: parent.width - 28
                            spacing: 12

                            Rectangle {
                                implicitWidth: 10
                                implicitHeight: 10
                                radius: 5
                                // The shade of the tile that draws the entry.
                                color: entry.modelData.tile < 0 ? Color.mutedFill
                                     : Color.ramp[Math.min(entry.modelData.tile, Color.ramp.length - 1)]
                            }
                            Item {
                                implicitWidth: 24
                                implicitHeight: 24
                                Accessible.ignored: true

                                FileIconImage {
                                    id: icon

                                    anchors.fill: parent
                                    path: entry.modelData.path
                                    visible: found
                                }
                                Symbol {
                                    anchors.centerIn: parent
                                    visible: !icon.found
                                    name: entry.modelData.isDirectory ? "folder" : "doc"
                                    size: 20
                                    color: Color.inkTertiary
                                }
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4

                                KitText {
                                    Layout.fillWidth: true
                                    text: entry.modelData.name
                                    size: 14
                                    weight: Font.DemiBold
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                }
                                Item {
                                    id: bar

                                    Layout.fillWidth: true
                                    implicitHeight: 6

                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 3
                                        color: Color.track
                                    }
                                    Rectangle {
                                        objectName: "barFill"
                                        width: presenter.barFill(entry.modelData.size, presenter.largest, bar.width)
                                        height: parent.height
                                        radius: 3
                                        color: Color.lime
                                    }
                                }
                            }
                            KitText {
                                objectName: "size"
                                Layout.preferredWidth: 84
                                horizontalAlignment: Text.AlignRight
                                text: entry.modelData.measured ? entry.modelData.sizeText
                                                               : (presenter.texts["space.needsAccess"] ?? "")
                                size: 13
                                weight: entry.modelData.measured ? Font.Bold : Font.Medium
                                color: entry.modelData.measured ? Color.ink : Color.inkTertiary
                                elide: Text.ElideRight
                            }
                            HandButton {
                                id: menuButton

                                objectName: "rowMenu"
                                Accessible.role: Accessible.ButtonMenu
                                Accessible.name: entry.modelData.name
                                contentItem: Symbol {
                                    name: "ellipsis.circle"
                                    size: 16
                                    color: Color.accentStrong
                                }
                                onClicked: rowMenu.open()

                                T.Popup {
                                    id: rowMenu

                                    objectName: "rowMenuPopup"
                                    x: menuButton.width - width
                                    y: menuButton.height + 4
                                    margins: 8
                                    // Below the button where the window has room, else above it.
                                    onAboutToShow: {
                                        const window = menuButton.Window.contentItem
                                        const below = menuButton.height + 4
                                        const bottom = window ? menuButton.mapToItem(window, 0, below).y + implicitHeight : 0
                                        y = window && bottom + margins > window.height ? -implicitHeight - 4 : below
                                    }
                                    padding: 6
                                    focus: true
                                    implicitWidth: options.implicitWidth + leftPadding + rightPadding
                                    implicitHeight: options.implicitHeight + topPadding + bottomPadding

                                    // Opaque: the rows under the menu must not show through it.
                                    background: Item {
                                        Rectangle {
                                            anchors.fill: parent
                                            radius: 14
                                            color: Color.canvas
                                        }
                                        GlassSurface {
                                            anchors.fill: parent
                                            radius: 14
                                        }
                                    }
                                    contentItem: Column {
                                        id: options

                                        DialogFocus {
                                            popup: rowMenu
                                            initial: choices.count > 0 ? choices.itemAt(0) : null
                                        }
                                        Repeater {
                                            id: choices

                                            model: [
                                                { key: "space.open", shown: entry.modelData.isDirectory,
                                                  action: () => presenter.openFolderOfRow(entry.index) },
                                                { key: "dup.reveal", shown: true,
                                                  action: () => presenter.revealRow(entry.index) },
                                                { key: "space.trash", shown: entry.modelData.canTrash,
                                                  action: () => presenter.askTrash(entry.index) }
                                            ].filter(option => option.shown)

                                            HandButton {
                                                required property var modelData

                                                objectName: "menu." + modelData.key
                                                width: Math.max(implicitWidth, options.width)
                                                leftPadding: 12
                                                rightPadding: 12
                                                topPadding: 7
                                                bottomPadding: 7
                                                Accessible.name: presenter.texts[modelData.key] ?? ""
                                                contentItem: KitText {
                                                    text: presenter.texts[modelData.key] ?? ""
                                                    weight: Font.DemiBold
                                                }
                                                background: Rectangle {
                                                    radius: 8
                                                    color: parent.hovered ? Color.hoverTint : "transparent"
                                                }
                                                onClicked: {
                                                    rowMenu.close()
                                                    modelData.action()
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
    }

    T.Popup {
        id: confirm

        objectName: "trashConfirm"
        parent: T.Overlay.overlay
        anchors.centerIn: parent
        width: 420
        implicitHeight: contentHeight + topPadding + bottomPadding
        modal: true
        focus: true
        closePolicy: T.Popup.CloseOnEscape
        visible: presenter.confirming
        padding: 24
        onClosed: if (presenter.confirming) presenter.dismissTrash()

        T.Overlay.modal: Scrim {}
        background: Item {
            Rectangle {
                anchors.fill: parent
                radius: 20
                color: Color.canvas
            }
            GlassSurface {
                anchors.fill: parent
                radius: 20
            }
        }
        contentItem: ColumnLayout {
            spacing: 18

            DialogFocus {
                popup: confirm
                initial: notNow
            }

            KitText {
                objectName: "confirmTitle"
                Layout.fillWidth: true
                text: presenter.confirmTitle
                size: 17
                weight: Font.Bold
                wrapMode: Text.Wrap
            }
            Row {
                Layout.alignment: Qt.AlignRight
                spacing: 10

                SecondaryButton {
                    id: notNow

                    objectName: "notNow"
                    text: presenter.texts["common.notNow"] ?? ""
                    onClicked: presenter.dismissTrash()
                }
                PrimaryButton {
                    objectName: "confirmTrash"
                    text: presenter.texts["space.trash"] ?? ""
                    onClicked: presenter.confirmTrash()
                }
            }
        }
    }

    Component.onCompleted: presenter.appear()
}
