import QtQuick
import QtQuick.Controls as Controls
import QtQuick.Layouts
import Sorvane

// One checkup finding in the home screen's list. Tapping an open row, or the first entry of its context
// menu, goes where the finding is dealt with; the second entry ignores it. The checkup's sets are the
// caller's: it says whether the finding is fixed (`done`), ignored or left out of the fix-all action
// (`checked` false), and acts on the signals.
Item {
    id: row

    property string finding
    property bool done: false
    property bool ignored: false
    property bool showsCheckbox: false
    property bool checked: true
    // What the row shows; by default the application's readings.
    property QtObject presenter: FindingRowPresenter {
        model: typeof appModel === "undefined" ? null : appModel
        finding: row.finding
        done: row.done
        ignored: row.ignored
    }

    signal checkToggled(bool checked)
    signal ignore()
    signal unignore()
    // The up or down arrow: the list moves the focus to the row before or after.
    signal step(int by)

    Layout.fillWidth: true
    implicitHeight: content.implicitHeight + 24
    opacity: row.presenter.active ? 1 : 0.7
    Accessible.role: row.presenter.active ? Accessible.Button : Accessible.NoRole
    Accessible.name: row.presenter.title

    // Tab reaches an open row: return, enter or space go where it is dealt with, the menu key (or
    // Shift+F10) opens its menu. Only the keyboard gives a row the focus, so the ring always shows with it.
    activeFocusOnTab: row.presenter.active
    Keys.onPressed: event => {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            row.presenter.performAction()
            break
        case Qt.Key_Menu:
            menu.popup(row, content.x + content.width - menu.width, row.height)
            break
        case Qt.Key_F10:
            if (!(event.modifiers & Qt.ShiftModifier))
                return
            menu.popup(row, content.x + content.width - menu.width, row.height)
            break
        case Qt.Key_Up:
            row.step(-1)
            break
        case Qt.Key_Down:
            row.step(1)
            break
        default:
            return
        }
        event.accepted = true
    }

    MotionAnimation on opacity { token: Motion.standard }

    RowLayout {
        id: content

        objectName: "content"
        x: 18
        y: 12
        width: row.width - 36
        spacing: 14

        Item {
            objectName: "checkColumn"
            visible: row.showsCheckbox
            implicitWidth: 22
            implicitHeight: 22

            QuillCheckbox {
                objectName: "checkbox"
                visible: row.presenter.checkable
                checked: row.checked
                Accessible.name: row.presenter.title
                // The caller's set decides; the box only asks.
                onToggled: {
                    row.checkToggled(checked)
                    checked = Qt.binding(() => row.checked)
                }
            }
        }
        IconTile {
            objectName: "icon"
            size: 40
            systemName: row.presenter.symbol
            background: row.presenter.tone === "critical" ? Color.criticalFill
                      : row.presenter.tone === "warning" ? Color.warningFill : Color.cardFill
            foreground: row.presenter.tone === "critical" ? Color.critical
                      : row.presenter.tone === "warning" ? Color.warning : Color.accentText
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1

            KitText {
                objectName: "title"
                Layout.fillWidth: true
                text: row.presenter.title
                size: 15
                weight: Fonts.heavy
                wrapMode: Text.Wrap
            }
            KitText {
                objectName: "detail"
                Layout.fillWidth: true
                visible: text !== ""
                text: row.presenter.detail
                size: 11.5
                weight: Font.Medium
                color: Color.inkTertiary
                wrapMode: Text.Wrap
            }
        }
        Pill {
            objectName: "donePill"
            visible: row.done
            text: row.presenter.doneText
            tone: Pill.Tone.Positive
        }
        SecondaryButton {
            objectName: "unignore"
            visible: !row.done && row.ignored
            text: row.presenter.unignoreText
            onClicked: row.unignore()
        }
        RowLayout {
            objectName: "trailing"
            visible: row.presenter.active
            spacing: 8

            KitText {
                objectName: "value"
                visible: text !== ""
                text: row.presenter.valueText
                size: 15
                weight: Fonts.heavy
                color: Color.accentInk
            }
            Symbol {
                name: "chevron.right"
                size: 13
                weight: Font.Bold
                color: Color.inkTertiary
                Accessible.ignored: true
            }
        }
    }

    // The whole stack, gaps included, answers the pointer; the padding around it does not.
    MouseArea {
        objectName: "hitArea"
        x: content.x
        y: content.y
        width: content.width
        height: content.height
        z: -1
        enabled: row.presenter.active
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) menu.popup()
            else row.presenter.performAction()
        }
    }

    Controls.Menu {
        id: menu

        objectName: "menu"

        Controls.MenuItem {
            text: row.presenter.actionLabel
            onTriggered: row.presenter.performAction()
        }
        Controls.MenuItem {
            text: row.presenter.ignoreText
            onTriggered: row.ignore()
        }
    }

    FocusRing {
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        radius: 14
        shown: row.activeFocus
    }
}
