import QtQuick
import QtQuick.Layouts
import Sorvane

// The settings screen: the general, automation, safety and about groups on one page, and the two sheets
// the safety group opens. Every row shows and writes the application model; the screen keeps only
// whether a sheet is open.
Item {
    id: view

    property var model: typeof appModel !== "undefined" ? appModel : null
    // The software-update wrapper of the window.
    property var updates: typeof updater !== "undefined" ? updater : null
    property bool showIgnored: false
    property bool showLog: false

    // Whenever the page comes into view, so that a helper approved or access granted meanwhile shows.
    function refresh() {
        if (view.model && view.visible)
            view.model.refreshStatus()
    }

    onVisibleChanged: refresh()
    Component.onCompleted: refresh()

    SettingsPresenter {
        id: presenter

        model: view.model
    }

    PageLayout {
        objectName: "page"
        anchors.fill: parent
        bottomInset: 0
        hasDock: false

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 14

            SectionHeader {
                title: view.model ? view.model.t.string("nav.settings") : ""
            }
            GeneralSettings {
                objectName: "general"
                model: view.model
                presenter: presenter
            }
            AutomationSettings {
                objectName: "automation"
                model: view.model
                presenter: presenter
                updates: view.updates
            }
            SafetySettings {
                objectName: "safety"
                model: view.model
                presenter: presenter
                onManageIgnored: view.showIgnored = true
                onShowLog: view.showLog = true
            }
            AboutSettings {
                objectName: "about"
                model: view.model
                updates: view.updates
            }
        }
    }

    IgnoredSheet {
        id: ignoredSheet

        objectName: "ignoredSheet"
        model: view.model
        dark: view.Environment.dark
        onClosed: view.showIgnored = false
    }
    LogSheet {
        id: logSheet

        objectName: "logSheet"
        model: view.model
        dark: view.Environment.dark
        onClosed: view.showLog = false
    }
    onShowIgnoredChanged: showIgnored ? ignoredSheet.open() : ignoredSheet.close()
    onShowLogChanged: showLog ? logSheet.open() : logSheet.close()
}
