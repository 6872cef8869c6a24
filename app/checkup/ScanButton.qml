import QtQuick
import Sorvane

// The large call to start a checkup. Each click asks the checkup to run; a click while one works joins
// it rather than starting a second.
PrimaryButton {
    id: button

    property QtObject presenter

    objectName: "scanButton"
    large: true
    symbol: "magnifyingglass"
    text: button.presenter ? button.presenter.t.string("checkup.scan") : ""
    implicitWidth: Math.max(120, contentItem.implicitWidth + leftPadding + rightPadding)
    onClicked: button.presenter.run()
}
