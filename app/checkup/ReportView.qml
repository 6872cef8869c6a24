import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The activity report: what the program freed over the last 30 days or all time, a bar per week or
// month, the counts and the health score, and the latest clean-ups told as sentences.
PageLayout {
    id: view

    // What the screen shows; by default the application's activity log and score history.
    property QtObject presenter: ReportPresenter {
        model: typeof appModel === "undefined" ? null : appModel
    }

    objectName: "reportView"
    // Read afresh each time the screen comes back; clean-ups meanwhile refresh it as they finish.
    onVisibleChanged: if (visible && presenter.refresh) presenter.refresh()
    bottomInset: 0
    hasDock: false

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        // Header: outside the hub the back link and the title lead and the switch trails.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                visible: !view.inHub
                spacing: 6

                HandButton {
                    objectName: "reportBack"
                    contentItem: KitText {
                        text: "← " + view.presenter.t.string("nav.checkup")
                        size: 14
                        weight: Font.DemiBold
                        color: Color.accentStrong
                    }
                    onClicked: view.presenter.goBack()
                }
                KitText {
                    text: view.presenter.title
                    size: 28
                    weight: Font.Bold
                    font.letterSpacing: -0.7
                }
            }
            Item {
                visible: !view.inHub
                Layout.fillWidth: true
            }
            Row {
                id: periodSwitch

                Layout.alignment: Qt.AlignBottom
                spacing: 30

                Repeater {
                    id: periods

                    model: [{ period: "last30Days", key: "report.month" }, { period: "allTime", key: "report.all" }]

                    // Reached by Tab; the arrows move between the two, space or return picks one.
                    HandButton {
                        required property var modelData
                        required property int index
                        readonly property bool selected: view.presenter.period === modelData.period

                        function step(by) {
                            const next = periods.itemAt(Math.min(Math.max(index + by, 0), periods.count - 1))
                            if (next)
                                next.forceActiveFocus(Qt.TabFocusReason)
                        }

                        objectName: "period." + modelData.period
                        focusPolicy: Qt.TabFocus
                        Keys.onLeftPressed: step(-1)
                        Keys.onRightPressed: step(1)
                        bottomPadding: 12
                        Accessible.name: label.text
                        Accessible.selected: selected
                        contentItem: KitText {
                            id: label

                            text: view.presenter.t.string(modelData.key)
                            size: 14.5
                            weight: Font.DemiBold
                            color: selected ? Color.ink : Color.inkTertiary
                        }
                        onClicked: view.presenter.period = modelData.period

                        Rectangle {
                            visible: parent.selected
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 2
                            radius: 1
                            color: Color.ink
                        }
                    }
                }
            }
            Item {
                visible: view.inHub
                Layout.fillWidth: true
            }
        }

        // Freed bytes and the chart; nothing of a report is shown before one is built, which would read
        // as "nothing cleaned".
        RowLayout {
            visible: view.presenter.built
            Layout.fillWidth: true
            spacing: 28

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignBottom
                spacing: 8

                KitText {
                    text: view.presenter.t.string("report.freed")
                    size: 13
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                }
                BigFigure {
                    objectName: "freed"
                    Layout.fillWidth: true
                    text: view.presenter.freedText
                    size: 64
                }
                KitText {
                    objectName: "cleanups"
                    text: view.presenter.cleanupsText
                    size: 12
                    weight: Font.Medium
                    color: Color.inkTertiary
                }
                KitText {
                    objectName: "trashed"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: view.presenter.trashedText
                    size: 12
                    weight: Font.Medium
                    color: Color.inkTertiary
                    wrapMode: Text.Wrap
                }
            }
            Item {
                readonly property string label: view.presenter.t.string("report.chart")

                objectName: "chart"
                Layout.alignment: Qt.AlignBottom
                implicitWidth: bars.implicitWidth
                implicitHeight: 122
                Accessible.role: Accessible.Chart
                Accessible.name: label

                Row {
                    id: bars

                    anchors.bottom: parent.bottom
                    spacing: 10

                    Repeater {
                        model: view.presenter.bars

                        Column {
                            required property var modelData
                            required property int index

                            anchors.bottom: parent.bottom
                            spacing: 6
                            Accessible.ignored: true

                            Rectangle {
                                objectName: "bar." + index
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 44
                                height: modelData.height
                                radius: 8
                                color: modelData.peak ? Color.lime : Color.accentMuted

                                Controls.ToolTip.text: modelData.help
                                Controls.ToolTip.visible: barHover.hovered
                                Controls.ToolTip.delay: 400
                                // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                                Component.onDestruction: Controls.ToolTip.hide()

                                HoverHandler {
                                    id: barHover
                                }
                            }
                            KitText {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: modelData.label
                                size: 11
                                weight: Font.DemiBold
                                color: Color.inkTertiary
                            }
                        }
                    }
                }
            }
        }

        TileRow {
            visible: view.presenter.built
            objectName: "reportTiles"
            tiles: view.presenter.tiles
        }

        // Recent actions.
        ColumnLayout {
            visible: view.presenter.built
            Layout.fillWidth: true
            spacing: 8

            RecHeader {
                text: view.presenter.t.string("report.recent")
            }
            GlassList {
                objectName: "recent"

                KitText {
                    objectName: "recentEmpty"
                    visible: recentRows.count === 0
                    Layout.fillWidth: true
                    padding: 18
                    text: view.presenter.t.string("report.recentEmpty")
                    size: 14
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
                Repeater {
                    id: recentRows

                    model: view.presenter.recent

                    ColumnLayout {
                        required property var modelData
                        required property int index

                        objectName: "recent." + index
                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: index > 0
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.leftMargin: 18
                            Layout.rightMargin: 18
                            Layout.topMargin: 10
                            Layout.bottomMargin: 10
                            spacing: 14

                            IconTile {
                                systemName: modelData.symbol
                                size: 34
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 1

                                KitText {
                                    objectName: "sentence"
                                    Layout.fillWidth: true
                                    text: modelData.sentence
                                    size: 14
                                    weight: Font.Bold
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                KitText {
                                    text: modelData.date
                                    size: 11.5
                                    weight: Font.Medium
                                    color: Color.inkTertiary
                                }
                            }
                            KitText {
                                objectName: "bytes"
                                text: modelData.bytes
                                size: 14
                                weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }
    }
}
