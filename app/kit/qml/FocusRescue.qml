import QtQuick

// Keeps the keyboard focus from falling to nothing when what had it inside `region` goes away with its
// screen or its state (a checkup that ends, a finding that opens its page). A list rebuilt around the
// control (a tick that changes the rows it is drawn from) gets the same control back, found again by
// where it sat; otherwise the focus moves to the first control of `content` (the new screen), else to
// `preferred`, else to the first control of the region, so the next Tab goes on from there rather than
// from the top of the window. The ring shows only when the focus had come from the keyboard.
Item {
    id: rescue

    property Item region
    property Item content
    property Item preferred
    readonly property Item focused: Window.activeFocusItem
    // The focus was last on a control inside the region, and came there from the keyboard.
    property bool held: false
    property bool fromKeyboard: false
    // Where the held control sat: its object name and rank among like-named siblings, from the region down.
    property var address: []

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
    function addressOf(item) {
        const steps = []
        for (let up = item; up !== region; up = up.parent) {
            if (!up || !up.parent)
                return []
            const siblings = up.parent.children
            let rank = 0
            for (let i = 0; i < siblings.length && siblings[i] !== up; ++i) {
                if (siblings[i].objectName === up.objectName)
                    ++rank
            }
            steps.unshift({ name: up.objectName, rank: rank })
        }
        return steps
    }
    // The control now at `address`, if it is one Tab would stop at.
    function controlAt(address) {
        let at = address.length > 0 ? region : null
        for (const step of address) {
            const children = at.children
            let rank = 0
            let next = null
            for (let i = 0; i < children.length && !next; ++i) {
                if (children[i].objectName === step.name && rank++ === step.rank)
                    next = children[i]
            }
            if (!next)
                return null
            at = next
        }
        return at && at.enabled && !lost(at) ? at : null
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
            address = addressOf(item)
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
        const next = controlAt(address) ?? firstControlOf(content) ?? shown ?? firstControlOf(region)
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
