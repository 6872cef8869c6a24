import QtQuick
import Sorvane

// A small coloured capsule label that never wraps or truncates.
Rectangle {
    id: pill

    enum Tone { Positive, Warning, Negative, Neutral, Lime }

    property string text
    property int tone: Pill.Tone.Positive

    // [fill, text colour] of a tone.
    function toneColors(tone) {
        switch (tone) {
        case Pill.Tone.Warning: return [Color.warningFill, Color.warning]
        case Pill.Tone.Negative: return [Color.negativeFill, "#FFFFFF"]
        case Pill.Tone.Neutral: return [Color.canvas, Color.inkSecondary]
        case Pill.Tone.Lime: return [Color.lime, Color.onLime]
        default: return [Color.track, Color.positive]
        }
    }

    readonly property var colors: toneColors(tone)

    implicitWidth: label.implicitWidth + 24
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: colors[0]

    KitText {
        id: label

        anchors.centerIn: parent
        text: pill.text
        size: 13
        weight: Font.DemiBold
        color: pill.colors[1]
    }
}
