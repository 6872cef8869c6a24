import QtQuick
import Qt5Compat.GraphicalEffects
import Sorvane

// Fades a scroll view's content out at its top and bottom edges, only where more content lies beyond the
// edge. Lay it over the scroll view. The mask needs a hardware renderer; the software renderer shows the
// content unfaded.
Item {
    id: fade

    property Flickable flickable
    // The full heights of the two fades.
    property real topFade: 18
    property real bottomFade: 28
    // Whether an action dock covers the bottom; the heights do not depend on it.
    property bool hasDock: false

    readonly property real offset: flickable ? Math.max(0, flickable.contentY - flickable.originY) : 0
    readonly property real contentHeight: flickable ? flickable.contentHeight : 0
    readonly property real viewportHeight: flickable ? flickable.height : 0
    property real topHeight: Kit.topFadeHeight(topFade, offset)
    property real bottomHeight: Kit.bottomFadeHeight(bottomFade, offset, contentHeight, viewportHeight)
    // The mask needs shaders, which the software renderer lacks. Without a fade showing it would change
    // nothing, yet every change in the content would draw the whole page twice, once into the layer.
    property bool masking: GraphicsInfo.api !== GraphicsInfo.Software && flickable !== null
                           && (topHeight > 0 || bottomHeight > 0)

    MotionAnimation on topHeight { token: Motion.easeOut }
    MotionAnimation on bottomHeight { token: Motion.easeOut }

    Column {
        id: mask

        anchors.fill: parent
        visible: false

        Rectangle {
            width: parent.width
            height: fade.topHeight
            gradient: FadeGradient {}
        }
        Rectangle {
            width: parent.width
            height: parent.height - fade.topHeight - fade.bottomHeight
            color: "white"
        }
        Rectangle {
            width: parent.width
            height: fade.bottomHeight
            gradient: FadeGradient { reversed: true }
        }
    }

    Binding {
        when: fade.masking
        target: fade.flickable
        property: "layer.enabled"
        value: true
    }
    Binding {
        when: fade.masking
        target: fade.flickable
        property: "layer.effect"
        value: maskEffect
    }
    Component {
        id: maskEffect

        OpacityMask {
            maskSource: mask
        }
    }
}
