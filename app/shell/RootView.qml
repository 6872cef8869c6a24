import QtQuick
import QtQuick.Layouts
import Sorvane

// The main window's content: the backdrop, the sidebar beside the detail pane (the checkup screen, or the
// area page of any other section) and the window's one error alert.
Item {
    id: root

    AppBackground {
        anchors.fill: parent
        paintsCanvas: false
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            Layout.fillHeight: true
        }
        Item {
            id: detail

            objectName: "detail"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumWidth: 0
            clip: true

            Loader {
                objectName: "homeLoader"
                anchors.fill: parent
                active: appModel.section === "checkup"
                source: "CheckupView.qml"
            }
            Loader {
                id: hubLoader

                objectName: "hubLoader"
                anchors.fill: parent
                active: appModel.section !== "checkup"
                source: "AreaHub.qml"
            }
        }
    }

    FocusRescue {
        region: detail
        content: hubLoader.item ? hubLoader.item.screen : null
        preferred: hubLoader.item ? hubLoader.item.selectedTab : null
    }

    ErrorAlert {}
}
