import QtQuick
import QtQuick.Shapes
import Sorvane

// The glass orb over the greeting: a laptop under a check mark in a glass sphere, a lime glow, a dotted
// orbit with two satellites and a shadow on the ground. When it comes on screen it breathes once while
// its satellites travel a quarter of their orbit, then rests: a still home draws nothing. With a progress
// value it shows a magnifying glass and a progress ring, and its satellites go round, a turn every 6.7
// seconds, for as long as the progress lasts. Under reduced motion, read when the orb comes on screen,
// nothing moves.
Item {
    id: orb

    // A fraction from 0 to 1, or -1 for none.
    property real progress: -1
    readonly property bool hasProgress: progress >= 0
    // Reduced motion as it was when the orb came on screen.
    property bool moves: false
    // 0…1 of a turn and of a bob. The satellites add where earlier scans left them (`travelled`) and the
    // part of a turn made by the scan now under way (`circling`).
    property real turn: 0
    property real travelled: 0
    property real circling: 0
    property real bob: 0

    implicitWidth: 230
    implicitHeight: 230
    Accessible.ignored: true

    // Glow.
    Shape {
        anchors.fill: parent
        scale: 0.94 + 0.10 * orb.bob

        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: 115
                centerY: 115
                centerRadius: 120
                focalX: 115
                focalY: 115
                focalRadius: 0

                GradientStop { position: 0; color: Qt.alpha(Color.lime, 0.35) }
                GradientStop { position: 1; color: "transparent" }
            }

            PathAngleArc {
                centerX: 115
                centerY: 115
                radiusX: 115
                radiusY: 115
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    // Orbit: dashes of 2 pt every 12 pt, in stroke widths.
    Shape {
        objectName: "orbit"
        anchors.centerIn: parent
        width: 200
        height: 200
        rotation: 360 * orb.turn

        ShapePath {
            strokeColor: Color.accentMuted
            strokeWidth: 2
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            strokeStyle: ShapePath.DashLine
            dashPattern: [1, 5]

            PathAngleArc {
                centerX: 100
                centerY: 100
                radiusX: 99
                radiusY: 99
                startAngle: -90
                sweepAngle: 360
            }
        }
    }
    // Progress ring.
    Shape {
        id: ring

        property real sweep: 360 * Math.max(0, Math.min(1, orb.progress))

        objectName: "orbRing"
        visible: orb.hasProgress
        anchors.centerIn: parent
        width: 178
        height: 178

        MotionAnimation on sweep { token: Motion.easeOut }

        ShapePath {
            strokeColor: Color.track
            strokeWidth: 6
            fillColor: "transparent"

            PathAngleArc {
                centerX: 89
                centerY: 89
                radiusX: 86
                radiusY: 86
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.sweep > 0 ? Color.lime : "transparent"
            strokeWidth: 6
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap

            PathAngleArc {
                centerX: 89
                centerY: 89
                radiusX: 86
                radiusY: 86
                startAngle: -90
                sweepAngle: ring.sweep
            }
        }
    }
    // Satellites.
    Item {
        anchors.fill: parent
        rotation: 360 * (orb.turn + orb.travelled + orb.circling)

        Rectangle {
            x: 115 - 6.5
            y: 115 - 100 - 6.5
            width: 13
            height: 13
            radius: 6.5
            gradient: Gradient {
                GradientStop { position: 0; color: Color.heroLime }
                GradientStop { position: 1; color: Color.heroGreen }
            }
        }
        Rectangle {
            x: 115 - 3.5
            y: 115 + 100 - 3.5
            width: 7
            height: 7
            radius: 3.5
            color: Color.heroSpark
        }
    }
    // Floor shadow.
    Item {
        x: 115 - 55
        y: 115 + 100 - 6
        width: 110
        height: 12
        transform: Scale {
            origin.x: 55
            origin.y: 6
            xScale: 1 - 0.15 * orb.bob
        }

        Shadow {
            anchors.fill: parent
            radius: 6
            blur: 4
            color: Qt.alpha(Color.heroShadow, 0.18)
        }
    }
    // Body.
    Item {
        id: body

        x: 40
        y: 40 - 7 * orb.bob
        width: 150
        height: 150

        Shadow {
            anchors.fill: parent
            radius: 75
            blur: 18
            offsetY: 12
            color: Qt.alpha(Color.heroShadow, 0.18)
        }
        Shape {
            anchors.fill: parent

            ShapePath {
                strokeColor: Color.glassRim
                strokeWidth: 2
                fillGradient: RadialGradient {
                    centerX: 150 * 0.32
                    centerY: 150 * 0.28
                    centerRadius: 95
                    focalX: centerX
                    focalY: centerY
                    focalRadius: 0

                    GradientStop { position: 0; color: Color.glassTop }
                    GradientStop { position: 0.5; color: Color.glassMiddle }
                    GradientStop { position: 1; color: Color.glassBottom }
                }

                PathAngleArc {
                    centerX: 75
                    centerY: 75
                    radiusX: 74
                    radiusY: 74
                    startAngle: 0
                    sweepAngle: 360
                }
            }
        }
        Rectangle {
            x: 75 - 35 - 24
            y: 75 - 18 - 38
            width: 70
            height: 36
            radius: 18
            rotation: -28
            gradient: Gradient {
                GradientStop { position: 0; color: Color.glassSheen }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Symbol {
            anchors.centerIn: parent
            name: "laptopcomputer"
            size: 66
            weight: Font.Normal
            color: Qt.alpha(Color.accentGlyph, 0.85)
        }
        Symbol {
            objectName: "orbGlyph"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -6
            name: orb.hasProgress ? "magnifyingglass" : "checkmark.circle"
            size: 22
            weight: Font.Black
            color: Color.accentGlyph
        }
    }

    // The arrival: one breath and a quarter of the orbit, together.
    ParallelAnimation {
        id: arrival

        SequentialAnimation {
            NumberAnimation { target: orb; property: "bob"; from: 0; to: 1; duration: 3000; easing.type: Easing.InOutQuad }
            NumberAnimation { target: orb; property: "bob"; from: 1; to: 0; duration: 3000; easing.type: Easing.InOutQuad }
        }
        NumberAnimation { target: orb; property: "turn"; from: 0; to: 0.25; duration: 6000; easing.type: Easing.InOutQuad }
    }
    // A scan under way: the satellites go round from wherever they rest, and rest where it leaves them.
    NumberAnimation on circling {
        running: orb.moves && orb.hasProgress
        from: 0
        to: 1
        duration: 40000 / 6
        loops: Animation.Infinite
        onRunningChanged: {
            if (running)
                return
            orb.travelled = (orb.travelled + orb.circling) % 1
            orb.circling = 0
        }
    }

    Component.onCompleted: {
        if (Appearance.reduceMotion)
            return
        moves = true
        arrival.start()
    }
}
