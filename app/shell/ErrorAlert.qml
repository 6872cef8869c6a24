import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// The window's error alert: the model's message under a fixed title, with the model's action as the
// default button (Return) beside a button that only dismisses (Escape).
T.Popup {
    id: alert

    ErrorAlertPresenter {
        id: presenter

        model: appModel
    }

    function chooseWhere(test) {
        const index = presenter.buttons.findIndex(test)
        if (index >= 0)
            presenter.choose(index)
    }

    objectName: "errorAlert"
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    width: 420
    implicitHeight: contentHeight + topPadding + bottomPadding
    modal: true
    focus: true
    closePolicy: T.Popup.NoAutoClose
    visible: presenter.presented
    padding: 24

    T.Overlay.modal: Scrim {}

    background: Item {
        Rectangle {
            anchors.fill: parent
            radius: 20
            color: Color.canvas
        }
        GlassSurface {
            anchors.fill: parent
            radius: 20
        }
    }

    contentItem: ColumnLayout {
        spacing: 10
        focus: true
        Keys.onReturnPressed: alert.chooseWhere(button => button.isDefault)
        Keys.onEnterPressed: alert.chooseWhere(button => button.isDefault)
        Keys.onEscapePressed: alert.chooseWhere(button => button.isCancel)

        DialogFocus {
            popup: alert
        }

        KitText {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: presenter.title
            size: 17
            weight: Font.Bold
            wrapMode: Text.Wrap
        }
        KitText {
            objectName: "alertMessage"
            Layout.fillWidth: true
            text: presenter.message
            size: 13
            color: Color.inkSecondary
            wrapMode: Text.Wrap
        }
        Row {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 10
            spacing: 10
            layoutDirection: Qt.RightToLeft

            Repeater {
                model: presenter.buttons

                Loader {
                    id: slot

                    required property var modelData
                    required property int index

                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    sourceComponent: slot.modelData.isDefault ? primary : secondary

                    Component {
                        id: primary

                        PrimaryButton {
                            objectName: "alertButton" + slot.index
                            text: slot.modelData.label
                            focusPolicy: Qt.NoFocus
                            onClicked: presenter.choose(slot.index)
                        }
                    }
                    Component {
                        id: secondary

                        SecondaryButton {
                            objectName: "alertButton" + slot.index
                            text: slot.modelData.label
                            focusPolicy: Qt.NoFocus
                            onClicked: presenter.choose(slot.index)
                        }
                    }
                }
            }
        }
    }
}
