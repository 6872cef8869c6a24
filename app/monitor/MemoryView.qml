import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The memory page: the pressure, the share of memory in use, the bar of the four kinds of used memory
// with its legend, and the applications using most memory, each with a quit button; the dock frees memory
// through the helper. While the page is on screen the monitor samples faster and lists the applications.
PageWithDock {
    id: view

    readonly property alias presenter: presenter

    function tone(name) {
        switch (name) {
        case "amber": return Color.amber
        case "critical": return Color.critical
        case "memoryApps": return Color.memoryApps
        case "memoryWired": return Color.memoryWired
        case "memoryCompressed": return Color.memoryCompressed
        case "memoryCached": return Color.memoryCached
        default: return Color.good
        }
    }

    // Cached memory's pale fill nearly vanishes on the track and the page; an outline keeps it in sight.
    function outline(name) {
        return name === "memoryCached" ? Color.good : "transparent"
    }

    MemoryPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    // The list is drawn afresh at every sample, which takes the focus from a quit button: it goes back to
    // the same application's button, unless the focus has gone elsewhere meanwhile.
    property var focusedPid: null
    property int focusReason: Qt.OtherFocusReason

    function focusQuit(index) {
        const entry = appRows.itemAt(Math.max(0, Math.min(index, appRows.count - 1)))
        if (entry)
            entry.quitButton.forceActiveFocus(Qt.TabFocusReason)
    }
    // A new row of the application whose button had the focus takes it back, if the focus fell with the
    // old row to what holds the list.
    function keepQuitFocus(entry) {
        if (view.focusedPid === null || entry.modelData.pid !== view.focusedPid)
            return
        const focused = view.Window.activeFocusItem
        let lost = focused === null || !focused.visible
        for (let up = appList; up && !lost; up = up.parent)
            lost = up === focused
        if (lost)
            entry.quitButton.forceActiveFocus(view.focusReason)
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.memory"] ?? ""
        }

        ColumnLayout {
            objectName: "overview"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 16

            ColumnLayout {
                spacing: 4

                RowLayout {
                    spacing: 6

                    Rectangle {
                        objectName: "pressureDot"
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: view.tone(presenter.pressureTone)
                    }
                    KitText {
                        objectName: "pressure"
                        text: presenter.pressureText
                        size: 13
                        weight: Font.DemiBold
                        color: Color.inkSecondary
                    }
                }
                BigFigure {
                    id: percent

                    objectName: "percent"
                    size: 64
                    text: presenter.percentText

                    HoverHandler { id: percentHover }
                    Controls.ToolTip.text: presenter.texts["memory.tip1"] ?? ""
                    Controls.ToolTip.visible: percentHover.hovered
                    Controls.ToolTip.delay: 600
                    // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                    Component.onDestruction: Controls.ToolTip.hide()
                }
            }

            // The four used kinds side by side; the track shows through where memory is free.
            Item {
                id: bar

                objectName: "memoryBar"
                Layout.fillWidth: true
                implicitHeight: 10
                Accessible.ignored: true

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Color.panelFill
                }
                Item {
                    anchors.fill: parent
                    clip: true

                    Row {
                        height: parent.height
                        spacing: 3

                        Repeater {
                            model: presenter.segments

                            Rectangle {
                                required property var modelData
                                required property int index

                                objectName: "segment." + index
                                width: presenter.segmentWidth(bar.width, modelData.part, modelData.total)
                                height: bar.height
                                radius: index === 0 ? height / 2 : 0
                                color: view.tone(modelData.tone)
                                border.width: 1
                                border.color: view.outline(modelData.tone)
                            }
                        }
                    }
                }
            }

            Flow {
                objectName: "legend"
                Layout.fillWidth: true
                spacing: 20

                Repeater {
                    model: presenter.legend

                    Row {
                        required property var modelData

                        spacing: 8

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 10
                            height: 10
                            radius: 3
                            color: view.tone(modelData.tone)
                            border.width: 1
                            border.color: view.outline(modelData.tone)
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            size: 12
                            weight: Font.Medium
                            color: Color.inkSecondary
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            RecHeader {
                text: presenter.texts["memory.topApps"] ?? ""
            }
            GlassList {
                id: appList

                objectName: "appList"

                KitText {
                    objectName: "appsNote"
                    visible: text !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.rightMargin: 18
                    Layout.topMargin: 18
                    Layout.bottomMargin: 18
                    text: presenter.appsNote
                    size: 13.5
                    weight: Font.Medium
                    color: Color.inkSecondary
                    wrapMode: Text.Wrap
                }
                Repeater {
                    id: appRows

                    model: presenter.apps
                    onItemAdded: (index, item) => view.keepQuitFocus(item)

                    ColumnLayout {
                        id: entry

                        required property var modelData
                        required property int index
                        readonly property Item quitButton: quit

                        objectName: "app." + modelData.pid
                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: entry.index > 0
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 18
                            Layout.rightMargin: 18
                            Layout.topMargin: 13
                            Layout.bottomMargin: 13
                            spacing: 14

                            AppIcon {
                                bundleIdentifier: entry.modelData.bundleIdentifier
                                name: entry.modelData.name
                                size: 38
                            }
                            ColumnLayout {
                                id: column

                                Layout.fillWidth: true
                                spacing: 6

                                KitText {
                                    Layout.fillWidth: true
                                    text: entry.modelData.name
                                    textFormat: Text.PlainText
                                    size: 14.5
                                    weight: Font.Bold
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                                Item {
                                    Layout.fillWidth: true
                                    implicitHeight: 5

                                    Rectangle {
                                        anchors.fill: parent
                                        radius: height / 2
                                        color: Color.barTrack
                                    }
                                    Rectangle {
                                        objectName: "footprintBar"
                                        width: presenter.footprintWidth(entry.modelData.footprint,
                                                                              presenter.barScale, parent.width)
                                        height: parent.height
                                        radius: height / 2
                                        color: Color.lime
                                    }
                                }
                            }
                            KitText {
                                Layout.preferredWidth: 80
                                horizontalAlignment: Text.AlignRight
                                text: entry.modelData.size
                                size: 13.5
                                weight: Font.Bold
                            }
                            HandButton {
                                id: quit

                                objectName: "quit"
                                Accessible.name: entry.modelData.quitLabel
                                // The arrows walk the column of quit buttons.
                                Keys.onUpPressed: view.focusQuit(entry.index - 1)
                                Keys.onDownPressed: view.focusQuit(entry.index + 1)
                                onActiveFocusChanged: {
                                    if (activeFocus) {
                                        view.focusedPid = entry.modelData.pid
                                        view.focusReason = visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
                                    }
                                }
                                contentItem: KitText {
                                    text: presenter.texts["memory.quit"] ?? ""
                                    size: 13
                                    weight: Font.Bold
                                    color: Color.accentText
                                }
                                onClicked: presenter.quit(entry.modelData.pid)
                            }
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
            spacing: 24

            KitText {
                objectName: "needsHelper"
                // Where the helper cannot run, the note says why in two lines rather than widen the dock.
                Layout.maximumWidth: 420
                visible: presenter.needsHelperText !== ""
                text: presenter.needsHelperText
                size: 13
                weight: Font.Medium
                color: Color.inkSecondary
                wrapMode: Text.Wrap
            }
            Item {
                Layout.fillWidth: true
            }
            PrimaryButton {
                id: freeButton

                objectName: "freeMemory"
                large: true
                text: presenter.freeWorking ? "" : presenter.freeLabel
                enabled: presenter.freeEnabled
                Accessible.name: presenter.freeLabel
                Controls.ToolTip.text: presenter.freeHelp
                Controls.ToolTip.visible: presenter.freeHelp !== "" && freeHover.hovered
                Controls.ToolTip.delay: 600
                Component.onDestruction: Controls.ToolTip.hide()
                onClicked: presenter.freeMemory()

                HoverHandler { id: freeHover }
                Controls.BusyIndicator {
                    objectName: "freeSpinner"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    running: presenter.freeWorking
                    visible: running
                }
            }
        }
    }

    Component.onCompleted: presenter.shown()
    onVisibleChanged: visible ? presenter.shown() : presenter.hidden()
}
