import QtQuick
import QtQuick.Window
import Sorvane

// The window that holds the menu-bar panel: a frameless tool window beside the tray icon that hides when
// it loses the focus, or, with `asTool` false (the "--panel" argument), an ordinary window.
Window {
    id: window

    property Window mainWindow: null
    property bool asTool: true
    readonly property alias panel: panel

    // Opens the panel at the tray icon's rectangle (an empty one where the desktop gives none).
    function openAt(icon) {
        panel.presenter.place(window, icon)
        window.show()
        window.raise()
        window.requestActivate()
    }

    objectName: "panelWindow"
    title: "Sorvane"
    flags: asTool ? (Qt.Tool | Qt.FramelessWindowHint) : Qt.Window
    width: 344
    height: panel.implicitHeight
    minimumWidth: 344
    maximumWidth: 344
    minimumHeight: panel.implicitHeight
    maximumHeight: panel.implicitHeight
    color: Color.canvas

    MenuBarPanel {
        id: panel

        anchors.fill: parent
        mainWindow: window.mainWindow
    }

    onActiveChanged: if (asTool && !active) window.hide()
    onVisibleChanged: if (visible) panel.presenter.appeared()
}
