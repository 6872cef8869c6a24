import QtQuick
import Sorvane

// The two layers of glass in one rounded shape: the canvas at half opacity, standing in for a blurred
// backdrop, under the fill colour. Both are drawn as the one colour they make together, so that the
// software renderer rasterises one rounded shape, not two.
Rectangle {
    id: glass

    property color fill: Color.cardFill

    readonly property real underAlpha: Color.canvas.a * 0.5
    readonly property real alpha: fill.a + underAlpha * (1 - fill.a)

    function layered(over, under) {
        return alpha > 0 ? (over * fill.a + under * underAlpha * (1 - fill.a)) / alpha : 0
    }

    radius: 24
    color: Qt.rgba(layered(fill.r, Color.canvas.r), layered(fill.g, Color.canvas.g),
                   layered(fill.b, Color.canvas.b), alpha)
}
