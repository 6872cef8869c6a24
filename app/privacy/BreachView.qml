import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// The breach-check page: the address field, the last check's error, and the last report: how many
// breaches hold the address, advice when passwords were exposed, and the breaches newest first. The
// address, the phase and the report live in the privacy model, so they outlast the page.
PageWithDock {
    id: view

    readonly property alias presenter: presenter

    BreachPresenter {
        id: presenter

        model: typeof appModel !== "undefined" ? appModel : null
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 24

        SectionHeader {
            title: presenter.texts["nav.breaches"] ?? ""
        }

        Item {
            objectName: "emailBox"
            Layout.fillWidth: true
            implicitHeight: 52

            GlassSurface {
                anchors.fill: parent
                radius: 18
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 18
                anchors.rightMargin: 18
                spacing: 10

                Symbol {
                    name: "envelope"
                    size: 14
                    weight: Font.Bold
                    color: Color.inkTertiary
                }
                Controls.TextField {
                    id: field

                    objectName: "emailField"
                    Layout.fillWidth: true
                    background: null
                    leftPadding: 0
                    rightPadding: 0
                    placeholderText: presenter.texts["breach.placeholder"] ?? ""
                    placeholderTextColor: Color.inkTertiary
                    color: Color.ink
                    selectionColor: Color.accentText
                    font.family: Fonts.family
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    Accessible.name: placeholderText
                    text: presenter.email
                    onTextEdited: presenter.email = text
                    // The field checks whatever it holds; the model answers a bad address with its error.
                    onAccepted: presenter.check()
                }
                // A check against a service that does not answer ends at its deadline; this ends it now.
                TertiaryButton {
                    objectName: "cancelCheck"
                    visible: presenter.working
                    text: presenter.texts["common.cancel"] ?? ""
                    Accessible.name: text
                    onClicked: presenter.cancel()
                }
            }
            FocusRing {
                radius: 18
                shown: field.activeFocus
            }
        }

        RowLayout {
            objectName: "errorLine"
            visible: presenter.errorText !== ""
            spacing: 6

            Symbol {
                name: "exclamationmark.circle"
                size: 13
                weight: Font.Bold
                color: Color.warning
            }
            KitText {
                objectName: "errorText"
                text: presenter.errorText
                size: 13
                weight: Font.DemiBold
                color: Color.warning
            }
        }

        Item {
            objectName: "idleCard"
            Layout.fillWidth: true
            visible: presenter.resultState === "idle"
            implicitHeight: idleContent.implicitHeight + 60

            GlassSurface {
                anchors.fill: parent
                radius: 24
            }
            // What the page does, before the first check.
            ColumnLayout {
                id: idleContent

                anchors.centerIn: parent
                width: Math.min(460, parent.width - 40)
                spacing: 8

                GlassObject {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 8
                    systemName: "key"
                    size: 72
                }
                KitText {
                    objectName: "idleTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: presenter.texts["breach.idleTitle"] ?? ""
                    size: 17
                    weight: Font.Bold
                    wrapMode: Text.Wrap
                }
                KitText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: presenter.texts["breach.idleDetail"] ?? ""
                    size: 14
                    weight: Font.Medium
                    color: Color.inkSecondary
                    wrapMode: Text.Wrap
                }
            }
        }

        Item {
            objectName: "noneCard"
            Layout.fillWidth: true
            visible: presenter.resultState === "none"
            implicitHeight: noneMoment.implicitHeight + 60

            GlassSurface {
                anchors.fill: parent
                radius: 24
            }
            DoneMoment {
                id: noneMoment

                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 40)
                title: presenter.texts["breach.none"] ?? ""
                detail: presenter.noneDetail
            }
        }

        ColumnLayout {
            objectName: "summary"
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
            visible: presenter.resultState === "found"
            spacing: 4

            KitText {
                objectName: "reportEmail"
                Layout.fillWidth: true
                text: presenter.reportEmail
                size: 14
                weight: Font.DemiBold
                color: Color.inkSecondary
                elide: Text.ElideMiddle
            }
            BigFigure {
                objectName: "figure"
                Layout.fillWidth: true
                size: 44
                text: presenter.foundText
            }
            KitText {
                objectName: "passwords"
                Layout.fillWidth: true
                text: presenter.passwordsText
                size: 15
                weight: Font.Medium
                color: Color.inkSecondary
            }
        }

        ColumnLayout {
            objectName: "advice"
            Layout.fillWidth: true
            visible: presenter.resultState === "found" && presenter.showsAdvice
            spacing: 10

            RecHeader {
                text: presenter.texts["breach.whatToDo"] ?? ""
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: steps.implicitHeight + 36

                GlassSurface {
                    anchors.fill: parent
                    radius: 24
                }
                ColumnLayout {
                    id: steps

                    anchors.fill: parent
                    anchors.margins: 18
                    spacing: 12

                    Repeater {
                        model: [presenter.texts["breach.step1"] ?? "", presenter.texts["breach.step2"] ?? "",
                                presenter.texts["breach.step3"] ?? ""]

                        RowLayout {
                            required property int index
                            required property string modelData

                            Layout.fillWidth: true
                            spacing: 12

                            IconTile {
                                Layout.alignment: Qt.AlignTop
                                systemName: (index + 1) + ".circle"
                                size: 28
                            }
                            KitText {
                                Layout.fillWidth: true
                                Layout.alignment: Qt.AlignVCenter
                                text: modelData
                                size: 14
                                weight: Font.Medium
                                color: Color.inkSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "breachList"
            Layout.fillWidth: true
            visible: presenter.resultState === "found"
            spacing: 8

            RecHeader {
                text: presenter.texts["breach.list"] ?? ""
            }
            GlassList {
                Layout.fillWidth: true

                Repeater {
                    model: presenter.rows

                    ColumnLayout {
                        id: entry

                        required property var modelData
                        required property int index

                        Layout.fillWidth: true
                        spacing: 0

                        RowDivider {
                            visible: entry.index > 0
                        }
                        BreachRow {
                            row: entry.modelData
                            passwordTag: presenter.texts["breach.passwordTag"] ?? ""
                        }
                    }
                }
            }
        }
    }

    bar: Item {
        implicitWidth: dockRow.implicitWidth
        implicitHeight: dockRow.implicitHeight

        RowLayout {
            id: dockRow

            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            spacing: 24

            KitText {
                Layout.fillWidth: true
                text: presenter.texts["breach.barNote"] ?? ""
                size: 13
                weight: Font.Medium
                color: Color.inkSecondary
                wrapMode: Text.Wrap
            }
            PrimaryButton {
                id: checkButton

                readonly property string label: presenter.texts["breach.check"] ?? ""

                objectName: "check"
                large: true
                text: presenter.working ? "" : label
                implicitWidth: (presenter.working ? 60 : contentItem.implicitWidth) + leftPadding + rightPadding
                enabled: presenter.checkEnabled
                Accessible.name: label
                onClicked: presenter.check()

                Controls.BusyIndicator {
                    objectName: "checkSpinner"
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    visible: presenter.working
                    running: visible
                }
            }
        }
    }

    // Return anywhere but in the field, which checks on its own: one press, one check.
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: presenter.checkEnabled && !field.activeFocus
        onActivated: presenter.check()
    }
}
