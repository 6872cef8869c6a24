import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One rule's findings on the junk page: the header with the group's switch and, while open, its first
// items. The page keeps which groups are open and flips `open` on `toggleRequested`.
ColumnLayout {
    id: row

    // The application model: its `junk` model and its localizer `t`.
    property var model: typeof appModel !== "undefined" ? appModel : null
    property string ruleId
    property real fraction
    property bool open: false
    readonly property alias presenter: presenter

    signal toggleRequested()

    objectName: "junkGroup:" + ruleId
    Layout.fillWidth: true
    spacing: 0

    JunkGroupRowPresenter {
        id: presenter

        junk: row.model.junk
        localizer: row.model.t
        ruleId: row.ruleId
        fraction: row.fraction
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.margins: 18
        spacing: 14

        // A group switched off dims its icon; its texts keep their contrast.
        IconTile {
            objectName: "groupIcon"
            opacity: presenter.selected ? 1 : 0.75
            systemName: presenter.symbolName
            size: 38
            background: Color.cardFill
            foreground: Color.accentText
        }
        HandButton {
            objectName: "titleButton"
            Layout.fillWidth: true
            // Its width comes from the row alone, never from its title, which is sized from that width.
            Layout.preferredWidth: 0
            Accessible.name: presenter.title
            onClicked: row.toggleRequested()

            contentItem: RowLayout {
                id: titleRow

                spacing: 8

                // A fixed slot, so that the chevrons of all rows line up and turn in place.
                Item {
                    implicitWidth: 12
                    implicitHeight: 12
                    Layout.alignment: Qt.AlignVCenter

                    Symbol {
                        id: chevron

                        objectName: "chevron"
                        anchors.centerIn: parent
                        name: "chevron.down"
                        size: 11
                        weight: Font.Bold
                        color: Color.inkTertiary
                        rotation: row.open ? 0 : -90

                        MotionAnimation on rotation { token: Motion.standard }
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    KitText {
                        objectName: "title"
                        Layout.fillWidth: true
                        text: presenter.title
                        size: 15
                        weight: Font.Bold
                        elide: Text.ElideRight
                    }
                    KitText {
                        objectName: "explanation"
                        Layout.fillWidth: true
                        visible: presenter.explanation !== ""
                        text: presenter.explanation
                        size: 11.5
                        weight: Font.Medium
                        color: Color.inkTertiary
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
        Pill {
            objectName: "checkFirst"
            visible: presenter.checkFirst
            text: presenter.checkFirstText
            tone: Pill.Tone.Warning
        }
        ColumnLayout {
            Layout.minimumWidth: 80
            spacing: 5

            KitText {
                objectName: "size"
                Layout.alignment: Qt.AlignRight
                text: presenter.sizeText
                size: 15
                weight: Fonts.heavy
            }
            Item {
                Layout.alignment: Qt.AlignRight
                visible: presenter.showsBar
                implicitWidth: 72
                implicitHeight: 5

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Color.barTrack
                }
                Rectangle {
                    objectName: "barFill"
                    width: presenter.barFillWidth
                    height: parent.height
                    radius: height / 2
                    color: presenter.selected ? Color.lime : Color.accentMuted
                }
            }
        }
        PillToggle {
            objectName: "groupSwitch"
            // No label, so no room for one either.
            spacing: 0
            Layout.preferredWidth: 48
            checked: presenter.selected
            Accessible.name: presenter.title
            onToggled: {
                presenter.setGroupSelected(checked)
                checked = Qt.binding(() => presenter.selected)
            }
        }
    }

    Item {
        id: itemWell

        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        Layout.bottomMargin: row.open ? 10 : 0
        Layout.preferredHeight: row.open ? itemColumn.implicitHeight + 12 : 0
        visible: row.open
        clip: true

        MotionAnimation on Layout.preferredHeight { token: Motion.standard }

        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Color.wellFill
            opacity: 0.6
        }
        ColumnLayout {
            id: itemColumn

            y: 6
            width: parent.width
            spacing: 0

            Repeater {
                model: row.open ? presenter.items : null

                RowLayout {
                    id: item

                    required property int index
                    required property string key
                    required property string name
                    required property string pathText
                    required property string sizeText
                    required property bool inUse
                    required property bool checked
                    required property bool checkable

                    objectName: "item:" + key
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    Layout.topMargin: 5
                    Layout.bottomMargin: 5
                    spacing: 12

                    QuillCheckbox {
                        objectName: "itemCheckbox"
                        checked: item.checked
                        enabled: item.checkable
                        Accessible.name: item.name
                        onToggled: {
                            presenter.setItemSelected(item.index, checked)
                            checked = Qt.binding(() => item.checked)
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 1

                        KitText {
                            Layout.fillWidth: true
                            text: item.name
                            size: 13
                            weight: Font.DemiBold
                            elide: Text.ElideRight
                        }
                        KitText {
                            objectName: "path"
                            Layout.fillWidth: true
                            text: item.pathText
                            size: 11
                            weight: Font.Medium
                            color: Color.inkTertiary
                            maximumLineCount: 1
                            elide: Text.ElideMiddle
                        }
                    }
                    Pill {
                        visible: item.inUse
                        text: presenter.inUseText
                        tone: Pill.Tone.Neutral
                    }
                    KitText {
                        text: item.sizeText
                        size: 13
                        weight: Font.DemiBold
                    }
                    TertiaryButton {
                        objectName: "ignoreButton"
                        text: presenter.ignoreText
                        Accessible.description: presenter.ignoreHelp
                        Controls.ToolTip.text: presenter.ignoreHelp
                        Controls.ToolTip.visible: hovered
                        Controls.ToolTip.delay: 600
                        // Removed or unloaded, it cancels its pending tip, which would open nowhere.
                        Component.onDestruction: Controls.ToolTip.hide()
                        onClicked: presenter.ignoreItem(item.index)
                    }
                }
            }
            KitText {
                objectName: "more"
                Layout.margins: 10
                visible: presenter.moreText !== ""
                text: presenter.moreText
                size: 12
                weight: Font.DemiBold
                color: Color.inkTertiary
            }
        }
    }
}
