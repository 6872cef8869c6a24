import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The tune-up page: the maintenance tasks the helper runs, ticked and run one after another from the dock;
// without the helper the list is locked and the dock offers to turn it on.
PageWithDock {
    id: view

    readonly property alias presenter: presenter

    TuneUpPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.tuneUp"] ?? ""
        }

        ColumnLayout {
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 8

            KitText {
                objectName: "listLabel"
                text: presenter.listLabel
                size: 13
                weight: Font.DemiBold
                color: Color.inkSecondary
            }
            BigFigure {
                size: 60
                text: presenter.figureText
            }
        }

        GlassList {
            objectName: "tasks"
            Layout.fillWidth: true
            opacity: presenter.helperReady ? 1 : 0.7

            Repeater {
                model: presenter.rows

                ColumnLayout {
                    id: entry

                    required property var modelData
                    required property int index

                    Layout.fillWidth: true
                    spacing: 0

                    RowDivider {
                        visible: entry.index > 0
                    }
                    HandButton {
                        id: taskRow

                        objectName: "task." + entry.modelData.task
                        Layout.fillWidth: true
                        implicitHeight: taskContent.implicitHeight + 40
                        enabled: presenter.helperReady && entry.modelData.available
                        Accessible.name: entry.modelData.title
                        Controls.ToolTip.text: entry.modelData.command
                        Controls.ToolTip.visible: hovered
                        Controls.ToolTip.delay: 600
                        // A rebuilt row's bindings stop before it leaves the window, so it cancels its
                        // pending tip itself, which would open nowhere.
                        Component.onDestruction: Controls.ToolTip.hide()
                        onClicked: presenter.toggle(entry.modelData.task)

                        RowLayout {
                            id: taskContent

                            anchors.fill: parent
                            anchors.leftMargin: 18
                            anchors.rightMargin: 18
                            spacing: 14

                            IconTile {
                                systemName: entry.modelData.symbol
                                size: 40
                                foreground: entry.modelData.phase === "done" ? Color.accentGlyph : Color.accentText
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                KitText {
                                    Layout.fillWidth: true
                                    text: entry.modelData.title
                                    size: 15
                                    weight: Font.Bold
                                }
                                KitText {
                                    Layout.fillWidth: true
                                    text: entry.modelData.detail
                                    size: 11.5
                                    weight: Font.Medium
                                    color: Color.inkTertiary
                                    wrapMode: Text.Wrap
                                }
                            }
                            Controls.BusyIndicator {
                                visible: entry.modelData.phase === "working"
                                running: visible
                                implicitWidth: 18
                                implicitHeight: 18
                            }
                            KitText {
                                visible: entry.modelData.phase === "done"
                                text: presenter.texts["tuneUp.doneNow"] ?? ""
                                size: 13
                                weight: Font.Bold
                                color: Color.accentGlyph
                            }
                            QuillCheckbox {
                                objectName: "check"
                                checked: entry.modelData.picked
                                Accessible.name: entry.modelData.title
                                onToggled: {
                                    checked = Qt.binding(() => entry.modelData.picked)
                                    presenter.toggle(entry.modelData.task)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    bar: Item {
        // A note that ends the dock keeps clear of its rounded end.
        implicitWidth: presenter.helperReady ? runBar.implicitWidth : prompt.implicitWidth + (turnOn.visible ? 0 : 18)
        implicitHeight: presenter.helperReady ? runBar.implicitHeight : prompt.implicitHeight

        Row {
            id: runBar

            visible: presenter.helperReady
            spacing: 24

            KitText {
                objectName: "selected"
                anchors.verticalCenter: parent.verticalCenter
                text: presenter.selectedText
                size: 15
                weight: Font.Black
            }
            PrimaryButton {
                objectName: "run"
                anchors.verticalCenter: parent.verticalCenter
                large: true
                enabled: presenter.runEnabled
                text: presenter.texts["tuneUp.runSelected"] ?? ""
                onClicked: presenter.run()
            }
        }
        Row {
            id: prompt

            visible: !presenter.helperReady
            spacing: 24

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                Symbol {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "lock.shield"
                    size: 14
                    weight: Font.Bold
                    color: Color.inkTertiary
                }
                KitText {
                    objectName: "prompt"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 420)
                    text: presenter.promptText
                    size: 13
                    weight: Font.Medium
                    color: Color.inkSecondary
                    wrapMode: Text.Wrap
                }
            }
            PrimaryButton {
                id: turnOn

                objectName: "turnOn"
                visible: presenter.canTurnOnHelper
                anchors.verticalCenter: parent.verticalCenter
                large: true
                text: presenter.texts["helper.turnOn"] ?? ""
                onClicked: presenter.turnOnHelper()
            }
        }
    }
}
