import QtQuick
import QtQuick.Shapes
import Sorvane

// The window's backdrop: the canvas, a soft lime glow above the top edge that drifts slowly across once
// and then rests (unless reduced motion was on when it appeared), and a faint dot grid fading out from the
// top centre. A still window draws nothing, so the glow never loops.
Item {
    id: background

    // 0 with the glow's centre at 0.58 of the width, 1 at 0.48.
    property real drift: 0
    // False where the window itself clears to the canvas colour: the clear is free, and a window-wide
    // rectangle would be filled again on every frame.
    property bool paintsCanvas: true

    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        visible: background.paintsCanvas
        color: Color.canvas
    }
    // A circular gradient stretched into the 0.9 w × 560 ellipse.
    Shape {
        id: glow

        readonly property real glowWidth: background.width * 0.9

        x: background.width * (0.58 - 0.10 * background.drift) - glowWidth / 2
        y: -20 - 280
        width: 560
        height: 560
        transform: Scale { xScale: glow.glowWidth / 560 }

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 280
                centerY: 280
                centerRadius: 280
                focalX: 280
                focalY: 280
                GradientStop { position: 0; color: Color.limeGlow }
                GradientStop { position: 1; color: Qt.alpha(Color.limeGlow, 0) }
            }
            // Clear beyond its radius, so filled only inside a polygon whose sides touch that circle rather
            // than over the whole square.
            PathPolyline {
                path: {
                    const sides = 32
                    const reach = 280 / Math.cos(Math.PI / sides)
                    let points = []
                    for (let i = 0; i <= sides; ++i) {
                        const angle = 2 * Math.PI * i / sides
                        points.push(Qt.point(280 + reach * Math.cos(angle), 280 + reach * Math.sin(angle)))
                    }
                    return points
                }
            }
        }
    }
    DotGrid {
        anchors.fill: parent
        color: Color.dotGrid
    }

    NumberAnimation on drift {
        id: driftAnimation

        running: false
        to: 1
        duration: 16000
        easing.type: Easing.InOutQuad
    }

    Component.onCompleted: if (!Appearance.reduceMotion) driftAnimation.start()
}
