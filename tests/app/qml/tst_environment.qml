import QtQuick
import QtTest
import Sorvane

// Schemes and environment values flow down the item tree and follow an item that moves.
Item {
    id: root

    width: 800
    height: 600

    Item {
        id: darkHost

        Environment.colorScheme: Environment.Dark

        Item {
            id: lightInsideDark

            Environment.colorScheme: Environment.Light
        }
    }
    Item {
        id: hubHost

        Environment.inHub: true
    }
    Item {
        id: plainHost
    }

    Component {
        id: probe

        Item {
            property color ink: Color.ink
            property color cardEdge: Color.cardEdge
            property color caution: Color.caution
            property color amber: Color.amber
            property var ramp: Color.ramp
            property bool dark: Environment.dark
            property bool inHub: Environment.inHub
            property bool onDock: Environment.onLimeDock

            function shade(index) { return Color.rampShade(index) }
        }
    }
    Component {
        id: dockPage

        PageWithDock {
            width: 600
            height: 400
        }
    }

    TestCase {
        name: "Environment"
        when: windowShown

        function cleanup() {
            Appearance.theme = "system"
            Appearance.systemDark = false
        }

        function colorIs(actual, expected, message) {
            verify(Qt.colorEqual(actual, expected), message + ": " + actual + " is not " + expected)
        }

        function test_nearestForcedSchemeWins() {
            const p = createTemporaryObject(probe, darkHost)
            verify(p.dark)
            colorIs(p.ink, "#f2f4ef", "dark ink")
            colorIs(p.cardEdge, Qt.rgba(1, 1, 1, 0.07), "dark edge")

            p.parent = lightInsideDark
            verify(!p.dark)
            colorIs(p.ink, "#0e0f0c", "light ink")
            colorIs(p.cardEdge, Qt.rgba(1, 1, 1, 0.95), "light edge")

            p.parent = plainHost
            verify(!p.dark)
            Appearance.theme = "dark"
            verify(p.dark, "an unforced subtree follows the application")
            colorIs(p.ink, "#f2f4ef", "application dark ink")

            const forced = createTemporaryObject(probe, lightInsideDark)
            verify(!forced.dark, "a forced subtree ignores the application")
        }

        function test_systemSchemeFollowsTheDesktop() {
            const p = createTemporaryObject(probe, plainHost)
            Appearance.systemDark = true
            verify(p.dark)
            Appearance.theme = "light"
            verify(!p.dark)
        }

        function test_valuesInheritAndFollowAMove() {
            const p = createTemporaryObject(probe, hubHost)
            verify(p.inHub)
            p.parent = plainHost
            verify(!p.inHub)
            p.parent = hubHost
            verify(p.inHub)
        }

        function test_dockForcesLightAndTellsItsControls() {
            const page = createTemporaryObject(dockPage, darkHost)
            const onDock = createTemporaryObject(probe, null)
            const inPage = createTemporaryObject(probe, null)
            page.bar = [onDock]
            page.content = [inPage]
            verify(onDock.onDock)
            verify(!onDock.dark)
            verify(!inPage.onDock)
            verify(inPage.dark)
        }

        function test_cautionIsAmberAndTheRampClamps() {
            const p = createTemporaryObject(probe, darkHost)
            colorIs(p.caution, p.amber, "caution")
            colorIs(p.shade(7), p.shade(6), "past the end")
            colorIs(p.shade(-3), p.shade(0), "negative")
            colorIs(p.shade(0), "#4a8530", "dark first step")
            compare(p.ramp.length, 7)
            colorIs(p.ramp[6], "#1e3713", "dark last step")
            p.parent = lightInsideDark
            colorIs(p.ramp[0], "#7fcb4f", "the list follows the scheme")
        }
    }
}
