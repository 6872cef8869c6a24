import QtQuick
import QtQuick.Layouts
import Sorvane

// A scan with a known fraction done: a glass object, the title, then the bar and the percentage, or the
// cancelled text in their place; and a cancel button when both `cancelTitle` and `cancelAction` are given.
Item {
    id: card

    property string title
    property real progress: 0
    property string icon: "magnifyingglass"
    property string cancelTitle
    // A function to call when the cancel button is pressed.
    property var cancelAction: null
    property string cancelledText

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 72

    GlassSurface {
        anchors.fill: parent
        radius: 24
    }
    ColumnLayout {
        id: column

        anchors.centerIn: parent
        width: card.width
        spacing: 14

        GlassObject {
            Layout.alignment: Qt.AlignHCenter
            systemName: card.icon
            size: 88
        }
        KitText {
            Layout.alignment: Qt.AlignHCenter
            text: card.title
            size: 16
            weight: Font.Bold
        }
        KitText {
            Layout.alignment: Qt.AlignHCenter
            objectName: "cancelled"
            visible: card.cancelledText !== ""
            text: card.cancelledText
            size: 13
            weight: Font.Medium
            color: Color.inkTertiary
        }
        ProgressBar {
            objectName: "bar"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            Layout.maximumWidth: 360
            visible: card.cancelledText === ""
            value: card.progress
            height: 8
        }
        KitText {
            Layout.alignment: Qt.AlignHCenter
            objectName: "percent"
            visible: card.cancelledText === ""
            text: Kit.progressPercentText(card.progress)
            size: 13
            weight: Font.Bold
            color: Color.inkTertiary
        }
        SecondaryButton {
            objectName: "cancel"
            Layout.alignment: Qt.AlignHCenter
            visible: card.cancelTitle !== "" && typeof card.cancelAction === "function"
            text: card.cancelTitle
            Accessible.name: card.cancelTitle
            onClicked: card.cancelAction()
        }
    }
}
