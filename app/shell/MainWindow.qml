import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Window
import Sorvane

// The main window "main": the root view, and the run-checkup command on Ctrl+R.
Window {
    id: window

    objectName: "main"
    title: "Sorvane"
    width: 1200
    height: 800
    minimumWidth: 980
    minimumHeight: 680
    visible: true
    // The backdrop's canvas: the root view's background leaves it to the window's clear.
    color: Color.canvas
    // Tool tips take the window's palette; the system's default is a pale yellow that ignores the appearance.
    palette.toolTipBase: Color.canvas
    palette.toolTipText: Color.ink

    // Every control's tip is one tool tip the style makes once, which keeps the palette and the typeface
    // it was made with: both are given to it again whenever the appearance changes.
    readonly property color tipBase: Color.canvas
    function dressSharedTip() {
        const tip = contentItem.Controls.ToolTip.toolTip
        tip.palette.toolTipBase = Color.canvas
        tip.palette.toolTipText = Color.ink
        tip.font.family = Fonts.family
    }
    onTipBaseChanged: dressSharedTip()
    Component.onCompleted: dressSharedTip()

    RootView {
        anchors.fill: parent
    }

    Shortcut {
        sequence: "Ctrl+R"
        context: Qt.ApplicationShortcut
        onActivated: {
            if (appModel.section !== "checkup")
                appModel.section = "checkup"
            appModel.checkup.run()
        }
    }
}
