import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The disk-health screen: the start-up drive's verdict and figures, purgeable space, the battery, the
// Wi-Fi network, the other drives and the switch for drive alerts. The drives are read again each time
// the screen is shown.
PageLayout {
    id: view

    // What the screen shows; by default the application's health readings.
    property QtObject readings: DiskHealthPresenter {
        model: typeof appModel === "undefined" ? null : appModel
    }

    bottomInset: 0
    hasDock: false

    Component.onCompleted: view.readings.refresh()

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: view.readings.t.string("nav.diskHealth")
        }

        ScanningBand {
            objectName: "checking"
            visible: !view.readings.hasDrive
            text: view.readings.t.string("disk.checking")
        }

        // The verdict.
        ColumnLayout {
            objectName: "status"
            visible: view.readings.hasDrive
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            spacing: 8

            RowLayout {
                spacing: 8

                Rectangle {
                    objectName: "statusDot"
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: Color[view.readings.statusDot]
                }
                KitText {
                    objectName: "caption"
                    text: view.readings.caption
                    size: 13
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                }
            }
            KitText {
                objectName: "verdict"
                text: view.readings.verdict
                size: 52
                weight: Font.Light
                font.letterSpacing: -1.6
                color: view.readings.hasProblem ? Color.critical : Color.ink
            }
            KitText {
                objectName: "detail"
                Layout.fillWidth: true
                text: view.readings.detail
                size: 12
                weight: Font.Medium
                color: Color.inkTertiary
                wrapMode: Text.Wrap
            }
        }

        TileRow {
            objectName: "driveTiles"
            visible: view.readings.hasDrive
            tiles: view.readings.driveTiles
        }

        Card {
            objectName: "purgeable"
            visible: view.readings.showsPurgeable
            background: Color.cardFill
            padding: 20

            RowLayout {
                Layout.fillWidth: true
                spacing: 14

                IconTile {
                    systemName: "clock.arrow.circlepath"
                    size: 40
                }
                KitText {
                    objectName: "purgeableTitle"
                    Layout.fillWidth: true
                    text: view.readings.purgeableTitle
                    size: 15
                    weight: Font.Bold
                    elide: Text.ElideRight
                    Controls.ToolTip.text: view.readings.purgeableHelp
                    Controls.ToolTip.visible: purgeableHover.hovered
                    Controls.ToolTip.delay: 600
                    // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                    Component.onDestruction: Controls.ToolTip.hide()

                    HoverHandler {
                        id: purgeableHover
                    }
                }
                SecondaryButton {
                    objectName: "freePurgeable"
                    visible: view.readings.showsFreeButton
                    enabled: !view.readings.freeing
                    text: view.readings.t.string("purgeable.free")
                    onClicked: view.readings.freePurgeable()
                }
            }
        }

        Loader {
            objectName: "battery"
            Layout.fillWidth: true
            active: view.readings.hasBattery
            visible: active
            sourceComponent: BatteryCard {
                readings: view.readings
            }
        }

        Loader {
            objectName: "wifi"
            Layout.fillWidth: true
            active: view.readings.showsWiFi
            visible: active
            sourceComponent: WiFiCard {
                readings: view.readings
            }
        }

        OtherDrivesCard {
            objectName: "otherDrives"
            readings: view.readings
        }

        // Drive alerts.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            RecHeader {
                text: view.readings.t.string("disk.alertsHeader")
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: alertSwitch.implicitHeight + 28

                GlassSurface {
                    anchors.fill: parent
                    radius: 24
                }
                PillToggle {
                    id: alertSwitch

                    objectName: "diskWarnings"
                    x: 18
                    y: 14
                    width: parent.width - 36
                    checked: view.readings.diskWarnings
                    onToggled: view.readings.diskWarnings = checked

                    IconTile {
                        systemName: "bell"
                        size: 36
                    }
                    KitText {
                        text: view.readings.t.string("disk.warn")
                        size: 15
                        weight: Font.Bold
                    }
                }
            }
        }
    }
}
