import QtQuick
import Sorvane

// A page whose main actions float over its bottom in the lime action dock: the children are the page's
// content, `bar` the dock's controls. The content gets room below it to scroll clear of the dock. Without
// `dockShown` the page is a plain one with the same content, which keeps its place and state.
Item {
    id: root

    default property alias content: page.content
    property alias bar: dock.bar
    property bool dockShown: true
    readonly property alias page: page

    PageLayout {
        id: page

        anchors.fill: parent
        bottomInset: root.dockShown ? 68 : 0
        coveredBottom: root.dockShown ? dockFade.height : 0
        hasDock: root.dockShown
    }
    Rectangle {
        id: dockFade

        visible: root.dockShown
        anchors.bottom: parent.bottom
        width: parent.width
        height: 110
        enabled: false
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.alpha(Color.canvas, 0) }
            GradientStop { position: 1; color: Qt.alpha(Color.canvas, 0.92) }
        }
    }
    ActionDock {
        id: dock

        visible: root.dockShown
        anchors.fill: parent
        contentWidth: page.columnWidth
    }
}
