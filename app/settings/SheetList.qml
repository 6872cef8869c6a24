import QtQuick
import QtQuick.Templates as T
import Sorvane

// The scrolling list of a settings sheet, filling the room its sheet leaves. Rows are made as they
// scroll into view, so a long log opens as fast as a short one.
ListView {
    id: list

    anchors.fill: parent
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    // Room for the scroll bar beside the rows.
    rightMargin: 14

    T.ScrollBar.vertical: T.ScrollBar {
        id: bar

        // Shown whenever there is more to scroll to.
        visible: size < 1
        padding: 2
        width: 10
        contentItem: Rectangle {
            implicitWidth: 6
            radius: width / 2
            color: Color.inkTertiary
            opacity: 0.5
        }
    }
}
