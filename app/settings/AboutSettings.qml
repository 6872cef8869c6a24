import QtQuick
import QtQuick.Layouts
import Sorvane

// The about group: the application's icon, name and build, its links, and a check for updates now.
SettingsGroup {
    id: group

    property var updates: null

    groupName: "about"

    AboutPresenter {
        id: about

        model: group.model
    }

    Item {
        objectName: "aboutCard"
        Layout.fillWidth: true
        implicitWidth: row.implicitWidth + 40
        implicitHeight: row.implicitHeight + 32

        GlassSurface {
            anchors.fill: parent
            fill: Color.cardFill
            radius: 24
        }
        RowLayout {
            id: row

            x: 20
            y: 16
            width: parent.width - 40
            spacing: 16

            // The icon draws 5 pt beyond the room it takes on every side.
            Item {
                implicitWidth: 46
                implicitHeight: 46

                AppIcon {
                    anchors.centerIn: parent
                    size: 56
                    bundleIdentifier: "com.sorvane.Sorvane"
                    name: "Sorvane"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 3

                KitText {
                    objectName: "nameLine"
                    text: about.nameLine
                    size: 15
                    weight: Font.Bold
                }
                KitText {
                    objectName: "detailLine"
                    Layout.fillWidth: true
                    text: about.detailLine
                    size: 13
                    weight: Font.Medium
                    color: Color.inkSecondary
                    wrapMode: Text.Wrap
                }
                Row {
                    Layout.topMargin: 2
                    spacing: 14

                    Repeater {
                        model: about.links

                        HandButton {
                            required property var modelData

                            contentItem: KitText {
                                text: modelData.title
                                size: 13
                                weight: Font.Bold
                                color: Color.accentText
                            }
                            onClicked: about.openLink(modelData.url)
                        }
                    }
                }
            }
            SecondaryButton {
                objectName: "checkUpdates"
                enabled: group.updates !== null && group.updates.canCheck
                text: group.model.t.string("menu.checkUpdates")
                onClicked: group.updates.checkForUpdates()
            }
        }
    }
}
