import QtQuick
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
