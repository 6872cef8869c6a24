import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import QtQuick.Shapes
import Sorvane

// The menu-bar panel: the checkup's verdict, the junk waiting to be cleaned, live meters, the
// applications using most memory, the checkup and free-memory buttons, and the footer that opens the main
// window or quits. 344 pt wide; its height follows what it shows.
Item {
    id: panel

    property alias presenter: presenter
    property alias mainWindow: presenter.mainWindow

    function tone(name) {
        switch (name) {
        case "amber": return Color.amber
        case "caution": return Color.caution
        case "critical": return Color.critical
        case "good": return Color.good
        default: return Color.lime
        }
    }

    implicitWidth: 344
    implicitHeight: content.implicitHeight + 48
    clip: true

    MenuBarPanelPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    Rectangle {
        anchors.fill: parent
        color: Color.canvas
    }
    // The lime glow over the top edge: a circular gradient squeezed into the 420 × 260 ellipse.
    Shape {
        x: (panel.width - 420) / 2
        y: -150
        width: 420
        height: 420
        transform: Scale { yScale: 260 / 420 }
        Accessible.ignored: true

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 210
                centerY: 210
                centerRadius: 210
                focalX: 210
                focalY: 210
                GradientStop { position: 0; color: Color.limeGlow }
                GradientStop { position: 1; color: Qt.alpha(Color.limeGlow, 0) }
            }
            startX: 0
            startY: 0
            PathLine { x: 420; y: 0 }
            PathLine { x: 420; y: 420 }
            PathLine { x: 0; y: 420 }
            PathLine { x: 0; y: 0 }
        }
    }

    ColumnLayout {
        id: content

        x: 24
        y: 24
        width: panel.width - 48
        spacing: 18

        // Verdict.
        RowLayout {
            objectName: "header"
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 10

            Image {
                Layout.preferredWidth: 39
                Layout.preferredHeight: 39
                source: typeof applicationIcon !== "undefined" ? applicationIcon : ""
                sourceSize: Qt.size(78, 78)
                fillMode: Image.PreserveAspectFit
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1

                KitText {
                    objectName: "title"
                    Layout.fillWidth: true
                    text: presenter.title
                    size: 15
                    weight: Fonts.heavy
                    elide: Text.ElideRight
                }
                RowLayout {
                    spacing: 6

                    Rectangle {
                        objectName: "statusDot"
                        visible: presenter.statusTone !== ""
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: panel.tone(presenter.statusTone)
                    }
                    KitText {
                        objectName: "status"
                        text: presenter.statusText
                        size: 12
                        weight: Font.Medium
                        color: Color.inkSecondary
                    }
                }
            }
        }

        // Junk waiting to be cleaned; the button only leads to the junk page.
        RowLayout {
            objectName: "junkHero"
            visible: presenter.showsJunkHero
            Layout.fillWidth: true
            spacing: 10

            ColumnLayout {
                spacing: 2

                BigFigure {
                    text: presenter.junkFigure
                    size: 34
                }
                KitText {
                    text: presenter.texts["menu.junkHero"] ?? ""
                    size: 12
                    weight: Font.Medium
                    color: Color.inkSecondary
                }
            }
            Item {
                Layout.fillWidth: true
            }
            PrimaryButton {
                objectName: "openJunk"
                text: presenter.texts["home.junk.clean"] ?? ""
                onClicked: presenter.openJunk()
            }
        }

        // Meters.
        ColumnLayout {
            objectName: "meters"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            spacing: 22

            // Repeated rows sit in a positioner, not a layout: Qt 6.4's layouts can arrange a row the Repeater
            // has just destroyed when the window is resized before they next polish, and crash.
            Column {
                Layout.fillWidth: true
                spacing: 22

                Repeater {
                    model: presenter.meters

                    ColumnLayout {
                        required property var modelData

                        objectName: "meter." + modelData.key
                        width: parent ? parent.width : 0
                        spacing: 6

                        RowLayout {
                            Layout.fillWidth: true

                            KitText {
                                text: modelData.title
                                size: 14
                                weight: Font.DemiBold
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            KitText {
                                text: modelData.value
                                size: 12
                                weight: Font.DemiBold
                                color: modelData.tone === "" ? Color.inkSecondary : panel.tone(modelData.tone)
                            }
                        }
                        Item {
                            id: track

                            Layout.fillWidth: true
                            implicitHeight: 5
                            Accessible.ignored: true

                            Rectangle {
                                anchors.fill: parent
                                radius: height / 2
                                color: Color.barTrack
                            }
                            // The fraction eases, not the width, so a panel that grows draws the value at once.
                            Rectangle {
                                property real drawn: modelData.fraction

                                objectName: "fill"
                                width: presenter.meterFill(drawn, track.width)
                                height: parent.height
                                radius: height / 2
                                color: panel.tone(modelData.tone)

                                MotionAnimation on drawn { token: Motion.easeOut }
                            }
                        }
                    }
                }
            }
            RowLayout {
                objectName: "network"
                Layout.fillWidth: true
                spacing: 10

                KitText {
                    text: presenter.texts["menu.network"] ?? ""
                    size: 14
                    weight: Font.DemiBold
                }
                Item {
                    Layout.fillWidth: true
                }
                KitText {
                    objectName: "networkRates"
                    textFormat: Text.PlainText
                    text: presenter.networkText
                    size: 12
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                }
            }
        }

        // The applications using most memory.
        ColumnLayout {
            objectName: "topApps"
            visible: presenter.apps.length > 0
            Layout.fillWidth: true
            spacing: 8

            KitText {
                leftPadding: 2
                text: presenter.texts["menu.topApps"] ?? ""
                size: 12
                weight: Font.DemiBold
                color: Color.inkTertiary
            }
            Column {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: presenter.apps

                    Item {
                        id: row

                        required property var modelData
                        readonly property bool marked: presenter.hoveredApp === modelData.pid

                        objectName: "app." + modelData.pid
                        width: parent ? parent.width : 0
                        implicitHeight: 40

                        HoverHandler {
                            onHoveredChanged: hovered ? presenter.enterRow(row.modelData.pid)
                                                      : presenter.leaveRow(row.modelData.pid)
                        }
                        RowLayout {
                            anchors.fill: parent
                            spacing: 10

                            AppIcon {
                                bundleIdentifier: row.modelData.bundleIdentifier
                                name: row.modelData.name
                                size: 26
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 3

                                KitText {
                                    Layout.fillWidth: true
                                    text: row.modelData.name
                                    textFormat: Text.PlainText
                                    size: 13
                                    weight: Font.DemiBold
                                    maximumLineCount: 1
                                    elide: Text.ElideRight
                                }
                                Item {
                                    Layout.fillWidth: true
                                    implicitHeight: 4

                                    Rectangle {
                                        anchors.fill: parent
                                        radius: height / 2
                                        color: Color.barTrack
                                    }
                                    Rectangle {
                                        property real drawn: row.modelData.footprint

                                        width: presenter.footprintWidth(drawn, presenter.barScale, parent.width)
                                        height: parent.height
                                        radius: height / 2
                                        color: Color.lime

                                        MotionAnimation on drawn { token: Motion.easeOut }
                                    }
                                }
                            }
                            KitText {
                                text: row.modelData.size
                                size: 12
                                weight: Font.DemiBold
                                color: Color.inkSecondary
                            }
                            Item {
                                Layout.preferredWidth: 34
                                implicitHeight: quitButton.implicitHeight

                                HandButton {
                                    id: quitButton

                                    objectName: "quit"
                                    anchors.right: parent.right
                                    opacity: row.marked ? 1 : 0
                                    enabled: row.marked
                                    Accessible.ignored: !row.marked
                                    Accessible.name: row.modelData.quitLabel
                                    contentItem: KitText {
                                        text: presenter.texts["memory.quit"] ?? ""
                                        size: 12
                                        weight: Font.Bold
                                        color: Color.accentText
                                    }
                                    onClicked: presenter.quit(row.modelData.pid)
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Color.hairline
        }

        RowLayout {
            objectName: "actions"
            Layout.fillWidth: true
            spacing: 8

            PrimaryButton {
                objectName: "checkup"
                Layout.fillWidth: true
                text: presenter.checkupLabel
                symbol: presenter.checkupWorking ? "" : "magnifyingglass"
                enabled: presenter.checkupEnabled
                onClicked: presenter.runCheckup()
            }
            SecondaryButton {
                objectName: "freeMemory"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                text: presenter.freeLabel
                enabled: presenter.freeEnabled
                onClicked: presenter.pressFreeMemory()

                Controls.BusyIndicator {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    running: presenter.freeWorking
                    visible: running
                }
            }
        }

        KitText {
            objectName: "hint"
            visible: presenter.hint !== ""
            Layout.fillWidth: true
            text: presenter.hint
            size: 12
            weight: Font.Medium
            color: Color.inkSecondary
            wrapMode: Text.Wrap
        }

        RowLayout {
            objectName: "footer"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            spacing: 8

            HandButton {
                id: gear

                readonly property string label: presenter.texts["menu.settings"] ?? ""

                objectName: "settingsMenu"
                Accessible.name: label
                contentItem: Item {
                    implicitWidth: 28
                    implicitHeight: 28

                    Symbol {
                        anchors.centerIn: parent
                        name: "gearshape"
                        size: 14
                        weight: Font.DemiBold
                        color: Color.inkSecondary
                    }
                }
                onClicked: gearMenu.popup(gear, 0, gear.height)

                Controls.Menu {
                    id: gearMenu

                    Controls.MenuItem {
                        objectName: "openSettings"
                        text: presenter.texts["nav.settings"] ?? ""
                        onTriggered: presenter.openSettings()
                    }
                    Controls.MenuItem {
                        objectName: "exit"
                        text: presenter.texts["menu.exit"] ?? ""
                        onTriggered: presenter.exit()
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            HandButton {
                objectName: "openMain"
                contentItem: KitText {
                    text: presenter.texts["menu.open"] ?? ""
                    size: 13
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                }
                onClicked: presenter.openMain()
            }
        }
    }

}
