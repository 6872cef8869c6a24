import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvane

// The home screen, the page the program opens on: the checkup at rest (orb, greeting, scan button), at
// work (progress ring, step, chips, cancel) or done (result or done moment, fix-all, findings, the row of
// small actions), over the strip of glance cards. Short content sits in the middle of the window with the
// strip at its foot; taller content scrolls.
Item {
    id: view

    // What the screen shows; by default the application's checkup.
    property QtObject presenter: CheckupPresenter {
        model: typeof appModel === "undefined" ? null : appModel
    }
    readonly property QtObject checkup: typeof appModel === "undefined" ? null : appModel.checkup

    Component.onCompleted: view.presenter.start()

    Flickable {
        id: scroll

        anchors.fill: parent
        contentWidth: width
        contentHeight: page.height + 54
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Controls.ScrollBar.vertical: Controls.ScrollBar {
            policy: Controls.ScrollBar.AsNeeded
        }
        FocusFollower {
            flickable: scroll
        }

        ColumnLayout {
            id: page

            objectName: "homePage"
            x: 40
            y: 40
            width: scroll.width - 80
            height: Math.max(scroll.height - 54, implicitHeight)
            spacing: 16

            Item { Layout.fillHeight: true }

            // At rest.
            ColumnLayout {
                objectName: "idleContent"
                visible: view.presenter.phase === "idle"
                Layout.alignment: Qt.AlignHCenter
                spacing: 8

                HomeOrb {
                    Layout.alignment: Qt.AlignHCenter
                }
                KitText {
                    objectName: "greeting"
                    Layout.alignment: Qt.AlignHCenter
                    topPadding: 4
                    text: view.presenter.greeting
                    size: 36
                    weight: Font.Bold
                    font.letterSpacing: -0.9
                }
                KitText {
                    objectName: "status"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 520
                    text: view.presenter.status
                    size: 16
                    weight: Font.Medium
                    color: Color.inkSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                ScanButton {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 14
                    presenter: view.presenter
                }
            }

            // At work.
            ColumnLayout {
                readonly property string label: view.presenter.t.string("checkup.scanning")

                objectName: "workingContent"
                visible: view.presenter.phase === "working"
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                Accessible.role: Accessible.ProgressBar
                Accessible.name: label

                Item {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 320
                    implicitHeight: 320
                    Accessible.ignored: true

                    HomeRings {
                        anchors.centerIn: parent
                    }
                    Shape {
                        id: progressRing

                        property real sweep: 360 * Math.max(0, Math.min(1, view.presenter.progress))

                        anchors.centerIn: parent
                        width: 300
                        height: 300

                        MotionAnimation on sweep { token: Motion.easeOut }

                        ShapePath {
                            strokeColor: Color.barTrack
                            strokeWidth: 3
                            fillColor: "transparent"

                            PathAngleArc {
                                centerX: 150
                                centerY: 150
                                radiusX: 148.5
                                radiusY: 148.5
                                startAngle: 0
                                sweepAngle: 360
                            }
                        }
                        ShapePath {
                            strokeColor: progressRing.sweep > 0 ? Color.lime : "transparent"
                            strokeWidth: 4
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap

                            PathAngleArc {
                                centerX: 150
                                centerY: 150
                                radiusX: 148
                                radiusY: 148
                                startAngle: -90
                                sweepAngle: progressRing.sweep
                            }
                        }
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 4

                        KitText {
                            id: percentNumber

                            objectName: "percent"
                            text: view.presenter.percent
                            size: 104
                            weight: Font.Light
                            font.letterSpacing: -5
                        }
                        KitText {
                            anchors.baseline: percentNumber.baseline
                            text: "%"
                            size: 34
                            weight: Font.Medium
                            color: Color.inkSecondary
                        }
                    }
                }
                KitText {
                    objectName: "stepText"
                    Layout.alignment: Qt.AlignHCenter
                    text: view.presenter.stepText
                    size: 16
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
                Row {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 14
                    spacing: 10

                    Repeater {
                        model: view.presenter.chips

                        Item {
                            required property var modelData

                            objectName: "chip." + modelData.key
                            implicitWidth: chipRow.implicitWidth + 20
                            implicitHeight: 36
                            width: implicitWidth
                            height: 36

                            GlassSurface {
                                anchors.fill: parent
                                radius: 18
                                shadow: false
                            }
                            Row {
                                id: chipRow

                                x: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8

                                Rectangle {
                                    width: 22
                                    height: 22
                                    radius: 11
                                    color: modelData.done ? Color.lime : Color.track

                                    Behavior on color {
                                        enabled: !Appearance.reduceMotion

                                        ColorAnimation {
                                            duration: Motion.easeOut.duration
                                        }
                                    }

                                    Symbol {
                                        anchors.centerIn: parent
                                        name: "checkmark"
                                        size: 10
                                        weight: Font.Black
                                        color: modelData.done ? Color.onLime : "transparent"
                                    }
                                }
                                KitText {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: modelData.label
                                    size: 13
                                    weight: Font.Bold
                                }
                            }
                        }
                    }
                }
                HandButton {
                    objectName: "cancelCheckup"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 6
                    Accessible.name: cancelText.text
                    contentItem: KitText {
                        id: cancelText

                        text: view.presenter.t.string("common.cancel")
                        size: 13
                        weight: Font.Bold
                        color: Color.accentText
                    }
                    onClicked: view.presenter.cancel()
                }
            }

            // Done.
            ColumnLayout {
                objectName: "doneContent"
                visible: view.presenter.phase === "done"
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: true
                spacing: 16

                DoneMoment {
                    objectName: "doneMoment"
                    visible: view.presenter.showsDoneMoment
                    Layout.alignment: Qt.AlignHCenter
                    title: view.presenter.headerTitle
                    detail: view.presenter.headerDetail
                }
                Item {
                    objectName: "resultHeader"
                    visible: !view.presenter.showsDoneMoment
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: header.implicitWidth
                    implicitHeight: header.implicitHeight

                    HomeRings {
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset: 8
                        z: -1
                    }
                    ColumnLayout {
                        id: header

                        anchors.centerIn: parent
                        spacing: 4

                        BigFigure {
                            objectName: "junkFigure"
                            visible: view.presenter.showsJunkFigure
                            Layout.alignment: Qt.AlignHCenter
                            text: view.presenter.junkFigure
                            size: 104
                        }
                        KitText {
                            objectName: "resultCaption"
                            visible: view.presenter.showsJunkFigure
                            Layout.alignment: Qt.AlignHCenter
                            topPadding: 6
                            text: view.presenter.headerTitle
                            size: 16
                            weight: Font.Medium
                            color: Color.inkSecondary
                            horizontalAlignment: Text.AlignHCenter
                        }
                        KitText {
                            objectName: "findingCount"
                            visible: !view.presenter.showsJunkFigure
                            Layout.alignment: Qt.AlignHCenter
                            text: view.presenter.headerTitle
                            size: 44
                            weight: Font.Light
                            font.letterSpacing: -1.2
                            horizontalAlignment: Text.AlignHCenter
                        }
                    }
                }
                PrimaryButton {
                    id: fixAll

                    objectName: "fixAll"
                    visible: !view.presenter.showsDoneMoment && view.presenter.showsFixAll
                    enabled: view.presenter.fixAllEnabled
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    Layout.bottomMargin: 4
                    large: true
                    text: view.presenter.t.string("checkup.fixAll")
                    contentItem: Item {
                        implicitWidth: fixAllLabel.implicitWidth
                        implicitHeight: fixAllLabel.implicitHeight

                        Row {
                            id: fixAllLabel

                            anchors.centerIn: parent
                            spacing: 6

                            Controls.BusyIndicator {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: view.presenter.fixing
                                running: visible
                                implicitWidth: 18
                                implicitHeight: 18
                            }
                            ButtonLabel {
                                anchors.verticalCenter: parent.verticalCenter
                                text: fixAll.text
                                size: 17
                                weight: Fonts.heavy
                                color: fixAll.enabled ? Color.onLime : Color.inkTertiary
                            }
                        }
                    }
                    onClicked: view.presenter.fixAll()
                }
                GlassList {
                    objectName: "findings"
                    visible: findingRows.count > 0
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    Layout.maximumWidth: 600

                    Repeater {
                        id: findingRows

                        model: view.presenter.rows

                        ColumnLayout {
                            required property var modelData
                            required property int index
                            readonly property Item row: findingRow

                            Layout.fillWidth: true
                            spacing: 0

                            RowDivider {
                                visible: index > 0 || modelData.ignored
                            }
                            FindingRow {
                                id: findingRow

                                objectName: "finding." + modelData.finding
                                finding: modelData.finding
                                done: modelData.done
                                ignored: modelData.ignored
                                showsCheckbox: modelData.showsCheckbox
                                checked: modelData.checked
                                onCheckToggled: checked => view.checkup.setFixSkipped(modelData.finding, !checked)
                                onIgnore: view.checkup.ignore(modelData.finding)
                                onUnignore: view.checkup.unignore(modelData.finding)
                                onStep: by => {
                                    for (let at = index + by; at >= 0 && at < findingRows.count; at += by) {
                                        const next = findingRows.itemAt(at)
                                        if (next && next.row.activeFocusOnTab) {
                                            next.row.forceActiveFocus(Qt.TabFocusReason)
                                            return
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Row {
                    objectName: "bottomRow"
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 16

                    Row {
                        visible: view.presenter.showsFullDiskAccess
                        spacing: 6

                        Symbol {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock"
                            size: 13
                            color: Color.inkSecondary
                        }
                        KitText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.presenter.t.string("home.fda")
                            size: 13
                            weight: Font.Medium
                            color: Color.inkSecondary
                        }
                    }
                    HomeTextButton {
                        visible: view.presenter.showsFullDiskAccess
                        text: view.presenter.t.string("home.fda.action")
                        onClicked: view.presenter.openFullDiskAccess()
                    }
                    HomeTextButton {
                        objectName: "toggleIgnored"
                        visible: view.presenter.dismissedCount > 0
                        text: view.presenter.ignoredToggleText
                        onClicked: view.presenter.showIgnored = !view.presenter.showIgnored
                    }
                    KitText {
                        objectName: "lastShort"
                        visible: text !== ""
                        height: 28
                        verticalAlignment: Text.AlignVCenter
                        text: view.presenter.lastShort
                        size: 13
                        weight: Font.Medium
                        color: Color.inkTertiary
                    }
                    HomeTextButton {
                        objectName: "scanAgain"
                        text: view.presenter.t.string("checkup.scanAgain")
                        onClicked: view.presenter.run()
                    }
                }
            }

            Item { Layout.fillHeight: true }

            // The glance strip, under every state.
            Item {
                objectName: "glanceStrip"
                Layout.fillWidth: true
                implicitHeight: 92

                GlassSurface {
                    anchors.fill: parent
                    radius: 26
                }
                // The cards sit in a positioner, not a layout: Qt 6.4's layouts can arrange a card the Repeater
                // has just destroyed when the window is resized before they next polish, and crash, as a
                // window manager's first resize can come just after the readings change the cards at start.
                Row {
                    id: glanceRow

                    anchors.fill: parent

                    Repeater {
                        id: glanceCards

                        model: view.presenter.glanceCards

                        GlanceCard {
                            required property var card

                            objectName: "glance." + card.id
                            width: glanceRow.width / Math.max(glanceCards.count, 1)
                            height: glanceRow.height
                            title: card.title
                            value: card.value
                            unit: card.unit
                            badge: card.badge
                            meter: card.meter
                            hasMeter: card.hasMeter
                            warning: card.warning
                            caution: card.caution
                            hasDot: card.dot !== ""
                            dot: card.dot !== "" ? Color[card.dot] : "transparent"
                            caption: card.caption
                            callToAction: card.action
                            onClicked: view.presenter.open(card.target)
                        }
                    }
                }
            }
        }
    }
}
