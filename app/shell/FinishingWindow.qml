import QtQuick
import QtQuick.Window
import Sorvane

// Shown after the last window closed while a clean-up still runs: the program ends once it is done and
// logged, never in the middle of it.
Window {
    objectName: "finishing"
    title: "Sorvane"
    width: 380
    height: 120
    flags: Qt.Dialog
    visible: true

    Rectangle {
        anchors.fill: parent
        color: Color.canvas
    }
    KitText {
        anchors.fill: parent
        anchors.margins: 24
        text: appModel.t.string("quit.finishingCleanup")
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        size: 15
    }
}
