import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The confirmation of a destructive step: its title and message, Cancel and the destructive action. Shown
// exactly while `shown` holds; closing it any other way counts as Cancel. With `paths`, a button shows every
// path the step takes.
Controls.Popup {
    id: dialog

    property bool shown: false
    property string title
    property string message
    property string actionText
    property string cancelText
    property var paths: []
    property string listText
    property string hideText
    property bool listShown: false

    signal accepted()
    signal dismissed()

    parent: Controls.Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 80 : 420)
    modal: true
    padding: 24
    visible: shown
    // Escape reaches the popup only while it holds the focus.
    focus: true
    onClosed: if (shown) dismissed()
    onShownChanged: listShown = false

    Controls.Overlay.modal: Scrim {}

    // The card's fill is translucent; the canvas below it keeps the page from showing through.
    background: Rectangle {
        radius: 20
        color: Color.canvas

        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Color.cardFill
            border.width: 1
            border.color: Color.cardEdge
        }
    }

    contentItem: ColumnLayout {
        spacing: 10

        DialogFocus {
            popup: dialog
            initial: cancelButton
        }

        KitText {
            objectName: "confirmTitle"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            size: 17
            weight: Font.Bold
            wrapMode: Text.Wrap
        }
        KitText {
            Layout.fillWidth: true
            text: dialog.message
            size: 14
            weight: Font.Medium
            color: Color.inkSecondary
            wrapMode: Text.Wrap
        }
        SecondaryButton {
            objectName: "confirmShowList"
            visible: dialog.paths.length > 0
            text: dialog.listShown ? dialog.hideText : dialog.listText
            onClicked: dialog.listShown = !dialog.listShown
        }
        Flickable {
            objectName: "confirmPathList"
            visible: dialog.listShown
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(pathColumn.implicitHeight, 220)
            contentHeight: pathColumn.implicitHeight
            clip: true

            Column {
                id: pathColumn

                width: parent.width
                spacing: 4

                Repeater {
                    model: dialog.paths

                    KitText {
                        required property string modelData

                        objectName: "confirmPath"
                        width: pathColumn.width
                        text: modelData
                        textFormat: Text.PlainText
                        size: 12
                        weight: Font.Medium
                        color: Color.inkSecondary
                        elide: Text.ElideMiddle
                    }
                }
            }
        }
        RowLayout {
            Layout.topMargin: 12
            Layout.alignment: Qt.AlignRight
            spacing: 10

            SecondaryButton {
                id: cancelButton

                objectName: "confirmCancel"
                text: dialog.cancelText
                onClicked: dialog.dismissed()
            }
            PrimaryButton {
                objectName: "confirmAction"
                destructive: true
                text: dialog.actionText
                onClicked: dialog.accepted()
            }
        }
    }
}
