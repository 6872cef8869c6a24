import QtQuick
import QtQuick.Templates as T
import Sorvane

// The lime call to action; `large` is the tall variant. On the action dock it turns white and compact.
// `destructive` is the one that removes something for good or takes away what the person installed: red,
// on the dock too, so that it never looks like the positive actions.
T.Button {
    id: control

    property bool large: false
    property bool destructive: false
    property string symbol: ""
    readonly property bool onDock: Environment.onLimeDock
    readonly property bool lifted: hovered && !pressed

    hoverEnabled: true
    leftPadding: large ? 30 : 20
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: large && !onDock ? 52 : 40
    scale: pressed ? 0.98 : 1
    transform: Translate {
        y: control.pressed ? 1 : (control.hovered ? -1 : 0)

        MotionAnimation on y { token: Motion.quick }
    }

    MotionAnimation on scale { token: Motion.quick }

    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight

        ButtonLabel {
            id: label

            anchors.centerIn: parent
            text: control.text
            symbol: control.symbol
            size: control.onDock ? 16 : (control.large ? 17 : 15)
            weight: Fonts.heavy
            color: control.destructive ? Qt.alpha(Color.onCritical, control.enabled ? 1 : 0.6)
                 : control.onDock ? Qt.rgba(0x10 / 255, 0x19 / 255, 0x0C / 255, control.enabled ? 1 : 0.4)
                                  : (control.enabled ? Color.onLime : Color.inkTertiary)
        }
    }

    background: Item {
        readonly property real radius: height / 2
        readonly property bool lit: !control.onDock && !control.destructive && control.enabled
        readonly property color fill: {
            if (control.destructive)
                return Qt.alpha(control.pressed ? Qt.darker(Color.critical, 1.1) : Color.critical,
                                control.enabled ? 1 : 0.45)
            if (control.onDock)
                return control.enabled ? (control.lifted ? "#F1F8EA" : "#FFFFFF") : Qt.rgba(1, 1, 1, 0.45)
            if (!control.enabled)
                return Color.subtleFill
            if (control.pressed) // the lime 5 % darker
                return Qt.rgba(Color.lime.r - 0.05, Color.lime.g - 0.05, Color.lime.b - 0.05, 1)
            return control.lifted ? "#A9F07A" : Color.lime
        }

        Shadow {
            anchors.fill: parent
            radius: parent.radius
            visible: (control.onDock || control.enabled) && !control.destructive
            blur: control.onDock ? 6 : (control.pressed ? 4 : 8)
            offsetY: control.onDock ? 3 : (control.pressed ? 2 : 6)
            color: control.onDock ? Qt.rgba(0x16 / 255, 0x33 / 255, 0, control.enabled ? 0.18 : 0)
                                  : Qt.rgba(0x3F / 255, 0x8F / 255, 0x1E / 255, control.pressed ? 0.2 : 0.38)
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: parent.fill
        }
        // The inner edge: a 1-pt highlight fading out towards the middle from the top, and a 2-pt shade
        // growing towards the bottom. Each half shows a gradient capsule through a ring left by the fill.
        Item {
            visible: parent.lit
            width: parent.width
            height: parent.height / 2
            clip: true

            Rectangle {
                width: parent.width
                height: parent.height * 2
                radius: height / 2
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.65) }
                    GradientStop { position: 0.5; color: "transparent" }
                }
            }
            Rectangle {
                x: 1
                y: 1
                width: parent.width - 2
                height: parent.height * 2 - 2
                radius: height / 2
                color: control.background.fill
            }
        }
        Item {
            visible: parent.lit
            y: parent.height / 2
            width: parent.width
            height: parent.height / 2
            clip: true

            Rectangle {
                y: -parent.height
                width: parent.width
                height: parent.height * 2
                radius: height / 2
                gradient: Gradient {
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop { position: 1; color: Qt.rgba(0x16 / 255, 0x33 / 255, 0, 0.2) }
                }
            }
            Rectangle {
                x: 2
                y: -parent.height + 2
                width: parent.width - 4
                height: parent.height * 2 - 4
                radius: height / 2
                color: control.background.fill
            }
        }
    }

    FocusRing {}
    HandCursor {}
    ReturnPresses {}
}
