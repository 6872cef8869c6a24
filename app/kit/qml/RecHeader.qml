import QtQuick
import Sorvane

// A small header above a group of rows.
KitText {
    size: 14
    weight: Fonts.heavy
    color: Color.inkSecondary
    topPadding: 10
    leftPadding: 4
}
