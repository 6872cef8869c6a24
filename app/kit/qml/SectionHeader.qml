import QtQuick
import QtQuick.Layouts
import Sorvane

// A page's title band; inside the area hub, which shows the title itself, it draws nothing and takes no
// room.
Item {
    id: header

    property string title
    property string subtitle

    Layout.fillWidth: true
    visible: !Environment.inHub
    implicitWidth: visible ? band.implicitWidth : 0
    implicitHeight: visible ? band.implicitHeight : 0

    HeroBand {
        id: band

        width: header.width
        title: header.title
        subtitle: header.subtitle
    }
}
