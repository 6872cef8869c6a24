import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// The frame of the settings screen's sheets: a fixed-size modal panel over the window with a title, the
// empty-state text while there is nothing to list, the list (its child, which fills the room left) and
// a Done button that closes it.
T.Popup {
    id: sheet

    property var model
    property string titleKey
    property string emptyKey
    property bool empty
    // The scheme of the screen that opens the sheet; the sheet lies outside its item tree.
    property bool dark
    default property alias list: listArea.data

    anchors.centerIn: T.Overlay.overlay
    modal: true
    dim: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape
    padding: 0
    background: null

    T.Overlay.modal: Scrim {
        Environment.colorScheme: sheet.dark ? Environment.Dark : Environment.Light
    }

    contentItem: Item {
        Environment.colorScheme: sheet.dark ? Environment.Dark : Environment.Light

        Shadow {
            anchors.fill: parent
            radius: 16
            covered: true
            blur: 24
            offsetY: 12
            color: Qt.rgba(0, 0, 0, 0.25)
        }
        // The card fill is translucent; the sheet must hide the page under it.
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Color.canvas
        }
        Rectangle {
            anchors.fill: parent
            radius: 16
            color: Color.cardFill
            border.width: 1
            border.color: Color.cardEdge
        }
        DialogFocus {
            popup: sheet
            initial: doneButton
        }
        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 24
            spacing: 14

            KitText {
                Layout.fillWidth: true
                text: sheet.model ? sheet.model.t.string(sheet.titleKey) : ""
                size: 22
                weight: Fonts.heavy
                elide: Text.ElideRight
            }
            KitText {
                objectName: "emptyText"
                Layout.fillWidth: true
                visible: sheet.empty
                text: sheet.model ? sheet.model.t.string(sheet.emptyKey) : ""
                size: 13
                color: Color.inkSecondary
                wrapMode: Text.Wrap
            }
            Item {
                id: listArea

                Layout.fillWidth: true
                Layout.fillHeight: true
            }
            RowLayout {
                Layout.fillWidth: true

                Item {
                    Layout.fillWidth: true
                }
                PrimaryButton {
                    id: doneButton

                    objectName: "done"
                    text: sheet.model ? sheet.model.t.string("common.done") : ""
                    onClicked: sheet.close()
                }
            }
        }
    }
}
