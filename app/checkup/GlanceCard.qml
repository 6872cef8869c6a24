import QtQuick
import QtQuick.Layouts
import Sorvane

// One summary card of the home screen's strip: a title, a big value with an optional unit, and a badge,
// status dot, meter, call to action or caption when given. The whole card is one button.
HandButton {
    id: card

    property string title
    property string value
    property string unit
    property string badge
    // A fraction; below 0 for none.
    property real meter: -1
    property bool hasMeter: false
    property bool warning: false
    property bool caution: false
    // A colour, or "transparent" for no dot.
    property color dot: "transparent"
    property bool hasDot: false
    property string caption
    property string callToAction

    implicitHeight: 92
    Accessible.role: Accessible.Button
    Accessible.name: [title, value, unit, badge, callToAction || caption].filter(text => text !== "").join(", ")

    background: Item {
        Rectangle {
            anchors.fill: parent
            color: card.hovered ? Color.hoverTint : "transparent"
        }
        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.topMargin: 16
            anchors.bottomMargin: 16
            width: 1
            color: Color.hairline
        }
    }

    contentItem: Item {
        ColumnLayout {
            x: 20
            y: 18
            width: parent.width - 40
            height: parent.height - 36
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                KitText {
                    Layout.fillWidth: true
                    text: card.title
                    size: 12.5
                    weight: Font.DemiBold
                    color: Color.inkSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                KitText {
                    objectName: "headingBadge"
                    visible: card.badge !== "" && !card.hasMeter
                    text: card.badge
                    size: 12.5
                    weight: Font.DemiBold
                    color: card.warning ? Color.critical : Color.inkSecondary
                }
                Rectangle {
                    objectName: "dot"
                    visible: card.hasDot && !(card.badge !== "" && !card.hasMeter)
                    implicitWidth: 8
                    implicitHeight: 8
                    radius: 4
                    color: card.dot
                }
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 6 }
            Item {
                Layout.fillWidth: true
                implicitHeight: valueText.implicitHeight

                // One line that shrinks to 70 % of its size before it is cut short.
                Row {
                    id: valueRow

                    readonly property real natural: valueText.implicitWidth + (unitText.visible ? 5 + unitText.implicitWidth : 0)
                    readonly property real fit: natural > parent.width && natural > 0 ? Math.max(0.7, parent.width / natural) : 1

                    spacing: 5
                    transformOrigin: Item.Left
                    scale: fit
                    width: parent.width / fit
                    clip: true

                    KitText {
                        id: valueText

                        objectName: "value"
                        text: card.value
                        size: 19
                        weight: Font.DemiBold
                        font.letterSpacing: -0.2
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, valueRow.width)
                    }
                    KitText {
                        id: unitText

                        anchors.baseline: valueText.baseline
                        visible: card.unit !== ""
                        text: card.unit
                        size: 13
                        weight: Font.Medium
                        color: Color.inkTertiary
                        maximumLineCount: 1
                    }
                }
            }
            Item { Layout.fillHeight: true; Layout.minimumHeight: 6 }
            Item {
                Layout.fillWidth: true
                implicitHeight: 16

                RowLayout {
                    objectName: "meterRow"
                    anchors.fill: parent
                    visible: card.hasMeter
                    spacing: 10

                    Item {
                        id: track

                        Layout.fillWidth: true
                        implicitHeight: 4

                        Rectangle {
                            anchors.fill: parent
                            radius: 2
                            color: Color.barTrack
                        }
                        Rectangle {
                            objectName: "meterFill"
                            height: 4
                            radius: 2
                            width: Kit.meterFillWidth(card.meter, track.width)
                            color: card.caution ? Color.amber : (card.warning ? Color.critical : Color.lime)
                        }
                    }
                    KitText {
                        objectName: "meterBadge"
                        visible: card.badge !== ""
                        text: card.badge
                        size: 12
                        weight: Font.DemiBold
                        color: card.caution ? Color.warning : (card.warning ? Color.critical : Color.inkSecondary)
                    }
                }
                KitText {
                    objectName: "action"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !card.hasMeter && card.callToAction !== ""
                    text: card.callToAction
                    size: 12.5
                    weight: Font.DemiBold
                    color: Color.accentText
                }
                KitText {
                    objectName: "caption"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    visible: !card.hasMeter && card.callToAction === "" && card.caption !== ""
                    text: card.caption
                    size: 12.5
                    weight: Font.Medium
                    color: Color.inkTertiary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
        }
    }
}
