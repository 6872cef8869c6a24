import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// A screen's page: its children stack in a column with 40-pt margins, at most 1100 pt wide at the leading
// side, scrolling vertically with faded edges. `bottomInset` adds room below the content; `hasDock` tells
// the fade that an action dock floats over the bottom. Whatever takes the keyboard focus inside the page
// is scrolled into view, clear of the dock, moving the page no more than needed.
Item {
    id: page

    property real bottomInset: 0
    // How far up from the page's foot what lies over it hides the content (a dock and its fade): the
    // control that takes the focus is scrolled clear of it.
    property real coveredBottom: bottomInset
    property bool hasDock: false
    // The width of the page column, margins included.
    readonly property real columnWidth: column.width
    readonly property bool inHub: Environment.inHub
    readonly property alias flickable: scroll
    readonly property real ringRoom: 6
    default property alias content: body.data

    // The column's width when it comes on screen and whenever it changes.
    signal widthReported(real width)

    FocusFollower {
        flickable: scroll
        bottomInset: page.coveredBottom
    }

    Flickable {
        id: scroll

        anchors.fill: parent
        // Under the tabs the content starts 2 pt down; the view reaches higher than the page so that the
        // ring of a control at its top, 4 pt beyond the control, is not cut off.
        anchors.topMargin: page.inHub ? -page.ringRoom : 0
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        T.ScrollBar.vertical: T.ScrollBar {
            id: scrollBar

            policy: T.ScrollBar.AsNeeded
            padding: 2
            width: 10
            contentItem: Rectangle {
                implicitWidth: 6
                radius: width / 2
                color: Color.inkTertiary
                opacity: scrollBar.active && scrollBar.size < 1 ? 0.5 : 0

                Behavior on opacity { NumberAnimation { duration: 200 } }
            }
        }

        Item {
            id: column

            objectName: "column"
            width: Math.min(scroll.width, 1100)
            height: body.implicitHeight + body.y + 40 + page.bottomInset

            ColumnLayout {
                id: body

                objectName: "body"
                x: 40
                y: page.inHub ? 2 + page.ringRoom : 28
                width: column.width - 80
                spacing: 0
            }

            onWidthChanged: page.widthReported(width)
        }
    }

    ScrollEdgeFade {
        objectName: "fade"
        anchors.fill: scroll
        flickable: scroll
        topFade: 18
        bottomFade: 28
        hasDock: page.hasDock
    }

    Component.onCompleted: widthReported(column.width)
}
