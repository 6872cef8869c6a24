import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Sorvane

// One photo of a similar group: the thumbnail with its check box and, while ticked, a lime border; the
// file's name and folder; the size with the keep pill on the photo that stays. Only the check box ticks;
// the picture is a button (a click, or space or return once Tab reaches it) that shows the file in its
// folder.
ColumnLayout {
    id: tile

    required property DuplicatesPresenter presenter
    required property string path
    required property string name
    required property string folder
    required property string size
    required property string thumbnail
    required property bool kept
    required property bool selected

    objectName: "photoTile:" + path
    spacing: 6

    // A tile the keyboard reaches scrolls into its strip's view, with room for the ring.
    function reveal() {
        for (let up = tile.parent; up; up = up.parent) {
            if (up instanceof Flickable) {
                const left = tile.mapToItem(up.contentItem, 0, 0).x - 6
                const wanted = Kit.revealPosition(up.contentX, up.width, left, tile.width + 12)
                up.contentX = Math.min(Math.max(wanted, 0), Math.max(0, up.contentWidth - up.width))
                return
            }
        }
    }

    Item {
        Layout.preferredWidth: 150
        Layout.preferredHeight: 112

        Thumbnail {
            objectName: "thumbnail"
            anchors.fill: parent
            source: tile.thumbnail
        }
        T.AbstractButton {
            objectName: "open"
            anchors.fill: parent
            focusPolicy: Qt.TabFocus
            Accessible.name: tile.name
            onClicked: tile.presenter.openThumbnail(tile.path)
            onActiveFocusChanged: if (activeFocus) tile.reveal()

            FocusRing { radius: 14 }
            HandCursor {}
            ReturnPresses {}
        }
        Rectangle {
            objectName: "selectionBorder"
            anchors.fill: parent
            radius: 14
            color: "transparent"
            border.width: 3
            border.color: tile.selected ? Color.lime : "transparent"
        }
        QuillCheckbox {
            objectName: "checkbox"
            x: 8
            y: 8
            checked: tile.selected
            overPicture: true
            onActiveFocusChanged: if (activeFocus) tile.reveal()
            Accessible.name: tile.folder !== "" ? tile.name + " — " + tile.folder : tile.name
            onToggled: {
                tile.presenter.setSelected(tile.path, checked)
                checked = Qt.binding(() => tile.selected)
            }
        }
    }
    KitText {
        objectName: "name"
        Layout.preferredWidth: 150
        text: tile.name
        size: 12
        weight: Font.DemiBold
        maximumLineCount: 1
        elide: Text.ElideRight
    }
    KitText {
        objectName: "folder"
        Layout.preferredWidth: 150
        visible: tile.folder !== ""
        text: tile.folder
        size: 11
        color: Color.inkTertiary
        maximumLineCount: 1
        elide: Text.ElideMiddle
    }
    RowLayout {
        spacing: 6

        KitText {
            objectName: "size"
            text: tile.size
            size: 11.5
            weight: Font.Medium
            color: Color.inkTertiary
        }
        Pill {
            visible: tile.kept
            text: tile.presenter.texts["dup.keep"] ?? ""
            tone: Pill.Tone.Positive
        }
    }
}
