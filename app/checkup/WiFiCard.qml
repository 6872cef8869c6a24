import QtQuick
import QtQuick.Layouts
import Sorvane

// The joined Wi-Fi network and whether its security will do, with a way to the network settings when not.
// It reads the network again each time it comes into view.
ColumnLayout {
    id: card

    required property QtObject readings

    Layout.fillWidth: true
    spacing: 8

    Component.onCompleted: card.readings.refreshWiFi()

    RecHeader {
        text: card.readings.t.string("disk.wifiHeader")
    }
    Item {
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + 28

        GlassSurface {
            anchors.fill: parent
            radius: 24
        }
        RowLayout {
            id: row

            x: 18
            y: 14
            width: parent.width - 36
            spacing: 14

            IconTile {
                objectName: "wifiIcon"
                size: 40
                systemName: card.readings.wifiSafe ? "wifi" : "wifi.exclamationmark"
                background: card.readings.wifiSafe ? Color.cardFill : Color.warningFill
                foreground: card.readings.wifiSafe ? Color.accentText : Color.warning
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                KitText {
                    objectName: "wifiTitle"
                    Layout.fillWidth: true
                    text: card.readings.wifiTitle
                    size: 15
                    weight: Font.Bold
                    elide: Text.ElideRight
                }
                KitText {
                    objectName: "wifiDetail"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: card.readings.wifiDetail
                    size: 11.5
                    weight: Font.Medium
                    color: Color.inkTertiary
                    wrapMode: Text.Wrap
                }
            }
            SecondaryButton {
                objectName: "wifiSettings"
                visible: !card.readings.wifiSafe
                text: card.readings.t.string("finding.wifi.action")
                onClicked: card.readings.openWiFiSettings()
            }
            RowLayout {
                objectName: "wifiSafe"
                visible: card.readings.wifiSafe
                spacing: 8

                Rectangle {
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: Color.good
                    Accessible.ignored: true
                }
                KitText {
                    text: card.readings.t.string("disk.wifiSafe")
                    size: 13
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                }
            }
        }
    }
}
