import QtQuick

// Keeps the keyboard focus from falling to nothing when what had it inside `region` goes away with its
// screen or its state (a checkup that ends, a finding that opens its page): the focus moves to the first
// control of `content` (the new screen), else to `preferred`, else to the first control of the region, so
// the next Tab goes on from there rather than from the top of the window. The ring shows only when the
// focus had come from the keyboard.
Item {
    id: rescue

    property Item region
    property Item content
    property Item preferred
    readonly property Item focused: Window.activeFocusItem
    // The focus was last on a control inside the region, and came there from the keyboard.
    property bool held: false
    property bool fromKeyboard: false

    visible: false

    function inside(item, scope) {
        for (let up = item; up; up = up.parent) {
            if (up === scope)
                return true
        }
        return false
    }
    function within(item) {
        return inside(item, region)
    }
    function firstControlOf(scope) {
        const next = scope ? scope.nextItemInFocusChain(true) : null
        return next && inside(next, scope) ? next : null
    }
    // Nothing, a hidden item, an item that holds the region, or one inside it that Tab never stops at (a
    // loader or a list that held the control): where the focus falls when its control goes.
    function lost(item) {
        if (item === null || !item.visible)
            return true
        if (within(item))
            return !item.activeFocusOnTab
        for (let up = region; up; up = up.parent) {
            if (up === item)
                return true
        }
        return false
    }
    function check() {
        const item = rescue.focused
        if (item && item.visible && within(item) && item.activeFocusOnTab) {
            held = true
            fromKeyboard = item.visualFocus === undefined || item.visualFocus
        } else if (held && lost(item)) {
            Qt.callLater(rescue.place)
        } else {
            held = false
        }
    }
    function place() {
        if (!held || !region || !lost(rescue.focused))
            return
        const reason = fromKeyboard ? Qt.TabFocusReason : Qt.OtherFocusReason
        const shown = preferred && preferred.visible && preferred.enabled ? preferred : null
        const next = firstControlOf(content) ?? shown ?? firstControlOf(region)
        if (next) {
            next.forceActiveFocus(reason)
            if (next.focusReason !== undefined)
                next.focusReason = reason
        } else
            held = false
    }

    onFocusedChanged: check()

    Connections {
        target: rescue.focused
        ignoreUnknownSignals: true

        function onVisibleChanged() {
            rescue.check()
        }
    }
}
