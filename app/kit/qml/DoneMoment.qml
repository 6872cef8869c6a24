import QtQuick
import QtQuick.Layouts
import Sorvane

// A finished clean-up: a round glass check mark that grows and fades in as the view appears (at once
// under reduced motion), the title and the detail.
ColumnLayout {
    id: moment

    property string title
    property string detail
    // 0 before the appearance, 1 after it.
    property real shown: 0

    spacing: 10

    Item {
        id: disc

        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 120
        implicitHeight: 120
        scale: 0.6 + 0.4 * moment.shown
        opacity: moment.shown

        Rectangle {
            anchors.fill: parent
            anchors.margins: -10
            radius: width / 2
            color: Qt.alpha(Color.lime, 0.18)
        }
        GlassSurface {
            anchors.fill: parent
            radius: 60
        }
        Symbol {
            anchors.centerIn: parent
            name: "checkmark"
            size: 48
            weight: Font.Bold
            color: Color.accentGlyph
        }
    }
    KitText {
        Layout.alignment: Qt.AlignHCenter
        topPadding: 8
        text: moment.title
        size: 30
        weight: Font.Bold
        font.letterSpacing: -0.7
    }
    KitText {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 480
        text: moment.detail
        size: 15
        weight: Font.Medium
        color: Color.inkSecondary
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    PropertyAnimation {
        id: appear

        target: moment
        property: "shown"
        to: 1
        duration: Motion.standard.duration
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Motion.standard.curve
    }

    Component.onCompleted: {
        if (Appearance.reduceMotion)
            shown = 1
        else
            appear.start()
    }
}
