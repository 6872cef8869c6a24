import QtQuick
import QtQuick.Layouts
import Sorvane

// The page of the shown section's area: the title band (with a link back to the checkup on the home
// area's pages), the tabs of an area with several sections, and the section's screen, built afresh on
// every change of section.
Item {
    id: hub

    // Section → the file of its screen and the properties it is made with; a section without one shows an
    // empty page. Screens are named by file so that each is compiled only when first shown.
    readonly property var screens: ({
        bigFiles: ["BigFilesView.qml"],
        diskHealth: ["DiskHealthView.qml"],
        junk: ["JunkView.qml"],
        duplicates: ["DuplicatesView.qml"],
        similarPhotos: ["DuplicatesView.qml", { photos: true }],
        spaceMap: ["SpaceMapView.qml"],
        memory: ["MemoryView.qml"],
        privacy: ["PrivacyView.qml"],
        breaches: ["BreachView.qml"],
        report: ["ReportView.qml"],
        settings: ["SettingsView.qml"],
        startup: ["StartupView.qml"],
        extensions: ["ExtensionsView.qml"],
        tuneUp: ["TuneUpView.qml"],
        uninstall: ["UninstallView.qml"],
    })

    // The shown section's screen and tab, where the keyboard goes on when the focus is lost with a screen.
    property Item screen: null
    readonly property Item selectedTab: strip.buttonRevision >= 0 ? tabButtons.itemAt(presenter.selectedTab) : null

    AreaHubPresenter {
        id: presenter

        model: appModel
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.topMargin: 28
        spacing: 18

        HeroBand {
            objectName: "heroBand"
            title: presenter.title
            backLabel: presenter.backLabel
            onBack: presenter.goHome()
        }

        Item {
            id: strip

            // Counts the tab buttons' comings and goings, so that the underline finds the new ones.
            property int buttonRevision: 0

            objectName: "tabStrip"
            Layout.fillWidth: true
            visible: presenter.tabs.length > 0
            implicitHeight: tabRow.implicitHeight

            Row {
                id: tabRow

                spacing: 30

                Repeater {
                    id: tabButtons

                    model: presenter.tabs
                    onItemAdded: strip.buttonRevision++
                    onItemRemoved: strip.buttonRevision++

                    // Tab reaches the tabs; the left and right arrows move along them, space or return
                    // picks one.
                    HandButton {
                        required property var modelData
                        required property int index
                        readonly property bool selected: index === presenter.selectedTab

                        function step(by) {
                            const next = tabButtons.itemAt(Math.min(Math.max(index + by, 0), tabButtons.count - 1))
                            if (next)
                                next.forceActiveFocus(Qt.TabFocusReason)
                        }

                        objectName: "tab." + modelData.section
                        focusPolicy: Qt.TabFocus
                        Keys.onLeftPressed: step(-1)
                        Keys.onRightPressed: step(1)
                        Accessible.name: modelData.label
                        Accessible.selected: selected
                        bottomPadding: 14
                        contentItem: KitText {
                            text: modelData.label
                            size: 14.5
                            weight: Font.DemiBold
                            color: selected ? Color.ink : Color.inkTertiary
                        }
                        onClicked: presenter.selectTab(modelData.section)
                    }
                }
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: Color.hairline
            }
            // Slides from the old tab to the new one.
            Rectangle {
                readonly property Item target: strip.buttonRevision >= 0 ? tabButtons.itemAt(presenter.selectedTab) : null

                objectName: "underline"
                visible: target !== null
                x: target ? target.x : 0
                width: target ? target.width : 0
                y: strip.height - height
                height: 2
                radius: 1
                color: Color.ink

                MotionAnimation on x { token: Motion.gentle }
                MotionAnimation on width { token: Motion.gentle }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Spans the whole detail pane while the band and the tabs keep their inset.
            Layout.leftMargin: -40
            Layout.rightMargin: -40
            Environment.inHub: true

            // A one-element model, so that every change of section makes a new screen.
            Repeater {
                model: [presenter.section]
                onItemAdded: (index, item) => hub.screen = item

                Loader {
                    id: screen

                    required property string modelData

                    objectName: "screen." + modelData
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0

                    // With reduce motion on the new screen still fades in, only without rising.
                    ParallelAnimation {
                        id: entrance

                        NumberAnimation {
                            target: screen
                            property: "opacity"
                            from: 0
                            to: 1
                            duration: Motion.gentle.duration
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: Motion.gentle.curve
                        }
                        NumberAnimation {
                            target: screen
                            property: "y"
                            from: Appearance.reduceMotion ? 0 : 10
                            to: 0
                            duration: Motion.gentle.duration
                            easing.type: Easing.BezierSpline
                            easing.bezierCurve: Motion.gentle.curve
                        }
                    }

                    Component.onCompleted: {
                        const screenFile = hub.screens[modelData];
                        if (screenFile)
                            setSource(Qt.resolvedUrl(screenFile[0]), screenFile[1] ?? {});
                        entrance.start();
                    }
                }
            }
        }
    }
}
