import QtQuick
import QtQuick.Layouts
import Sorvane

// A group of the settings screen: the group's header over its body (a card of rows, or the about card).
ColumnLayout {
    id: group

    property var model
    // "general", "automation", "safety" or "about".
    property string groupName
    default property alias body: content.data

    Layout.fillWidth: true
    Layout.topMargin: 14
    spacing: 10

    KitText {
        Layout.leftMargin: 4
        text: group.model ? group.model.t.string("settings.group." + group.groupName) : ""
        size: 13
        weight: Font.DemiBold
        color: Color.inkSecondary
    }
    ColumnLayout {
        id: content

        Layout.fillWidth: true
        spacing: 0
    }
}
