import QtQuick

// The eased opacity steps of the scroll-edge fade, clear to opaque from top to bottom (or bottom to top
// when `reversed`); only the opacity matters, the gradient serves as a mask.
Gradient {
    property bool reversed: false

    GradientStop { position: reversed ? 1 - 0 : 0; color: Qt.rgba(1, 1, 1, 0) }
    GradientStop { position: reversed ? 1 - 0.15 : 0.15; color: Qt.rgba(1, 1, 1, 0.05) }
    GradientStop { position: reversed ? 1 - 0.30 : 0.30; color: Qt.rgba(1, 1, 1, 0.15) }
    GradientStop { position: reversed ? 1 - 0.45 : 0.45; color: Qt.rgba(1, 1, 1, 0.30) }
    GradientStop { position: reversed ? 1 - 0.60 : 0.60; color: Qt.rgba(1, 1, 1, 0.50) }
    GradientStop { position: reversed ? 1 - 0.75 : 0.75; color: Qt.rgba(1, 1, 1, 0.70) }
    GradientStop { position: reversed ? 1 - 0.87 : 0.87; color: Qt.rgba(1, 1, 1, 0.85) }
    GradientStop { position: reversed ? 1 - 1 : 1; color: Qt.rgba(1, 1, 1, 1) }
}
