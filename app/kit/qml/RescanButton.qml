import QtQuick
import Sorvane

// The secondary button that scans again, titled in the current interface language. Its `model` is the
// application model of the window (the root context's `appModel`) unless given.
SecondaryButton {
    property var model: typeof appModel !== "undefined" ? appModel : null

    symbol: "arrow.clockwise"
    text: model && model.t ? model.t.string("junk.rescan") : "junk.rescan"
}
