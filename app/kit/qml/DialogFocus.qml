import QtQuick
import QtQuick.Templates as T

// Put inside a dialog, sheet or menu: as it opens the keyboard focus moves onto `initial`, its safe
// choice, and as it closes the focus goes back to the control that had it, so the keyboard goes on from
// there rather than from the top of the window. A ring shows where the focus went only when the opener
// was reached by the keyboard.
Item {
    id: keeper

    property T.Popup popup
    property Item initial
    property Item opener: null
    property bool fromKeyboard: false

    visible: false

    // A control that kept the focus inside the closed dialog gets it back first with the popup's own
    // reason; the reason is set again so that its ring shows as the keyboard brought it.
    function give(item, reason) {
        item.forceActiveFocus(reason)
        if (item.focusReason !== undefined)
            item.focusReason = reason
    }

    Connections {
        target: keeper.popup

        function onAboutToShow() {
            const focused = keeper.Window.activeFocusItem
            keeper.opener = focused
            // Controls know how they got the focus; rows and fields take it from the keyboard alone.
            keeper.fromKeyboard = focused !== null && (focused.visualFocus === undefined || focused.visualFocus)
        }
        function onOpened() {
            if (keeper.initial && keeper.initial.visible)
                keeper.give(keeper.initial, keeper.fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
        function onClosed() {
            const back = keeper.opener
            keeper.opener = null
            if (back && back.visible && back.enabled)
                keeper.give(back, keeper.fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason)
        }
    }
}
