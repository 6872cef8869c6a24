import QtQuick
import QtQuick.Layouts
import Sorvane

// The card that asks for a scan: a glass symbol, a sentence and one primary button. The texts are
// looked up by the caller; `performed` is the button's press.
Item {
    id: prompt

    property string icon
    property string text
    property string action

    signal performed()

    Layout.fillWidth: true
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 72

    GlassSurface {
        anchors.fill: parent
        radius: 24
    }
    ColumnLayout {
        id: column

        anchors.horizontalCenter: parent.horizontalCenter
        y: 36
        width: Math.min(prompt.width, 460)
        spacing: 14

        GlassObject {
            Layout.alignment: Qt.AlignHCenter
            systemName: prompt.icon
            size: 88
        }
        KitText {
            objectName: "promptText"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 460
            Layout.preferredWidth: Math.min(implicitWidth, column.width)
            text: prompt.text
            size: 15
            weight: Font.Medium
            color: Color.inkSecondary
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        PrimaryButton {
            objectName: "promptButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            large: true
            text: prompt.action
            Accessible.name: prompt.action
            onClicked: prompt.performed()
        }
    }
}
