import QtQuick
import Qt.labs.platform as Platform
import Sorvane

// The menu-bar extra as a tray icon, shown while "menuBarEnabled" is on and the desktop has a tray. A click
// opens the menu-bar panel beside the icon; the icon's menu brings the main window back and quits.
Platform.SystemTrayIcon {
    id: tray

    required property Window mainWindow
    property PanelWindow panelWindow: PanelWindow {
        mainWindow: tray.mainWindow
    }

    function openMainWindow() {
        if (!mainWindow)
            return
        mainWindow.show()
        mainWindow.raise()
        mainWindow.requestActivate()
    }

    visible: appModel.menuBarEnabled
    icon.source: menuBarIcon
    tooltip: "Sorvane"

    menu: Platform.Menu {
        Platform.MenuItem {
            text: appModel.t.string("menu.open")
            onTriggered: tray.openMainWindow()
        }
        Platform.MenuItem {
            text: appModel.t.string("menu.exit")
            onTriggered: Qt.quit()
        }
    }

    onActivated: reason => {
        if (reason !== Platform.SystemTrayIcon.Trigger)
            return
        if (panelWindow.visible)
            panelWindow.hide()
        else
            panelWindow.openAt(tray.geometry)
    }
}
