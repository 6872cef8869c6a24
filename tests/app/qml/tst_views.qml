import QtQuick
import QtTest
import Sorvane

// Cards, figures, progress and the shared views: what they show for their inputs.
Item {
    id: root

    width: 900
    height: 700

    Item {
        id: host

        width: 600
        height: 600
        Environment.colorScheme: Environment.Light
    }
    Item {
        id: hubHost

        width: 600
        height: 200
        Environment.inHub: true
    }

    Component { id: bigFigure; BigFigure {} }
    Component { id: iconTile; IconTile { systemName: "bell" } }
    Component { id: pill; Pill {} }
    Component { id: sectionHeader; SectionHeader { width: 500; title: "Large files" } }
    Component { id: heroBand; HeroBand { width: 500; title: "Space" } }
    Component { id: progressBar; ProgressBar { width: 360; height: 8 } }
    Component { id: scoreRing; ScoreRing {} }
    Component { id: scanCard; ScanProgressCard { width: 500; title: "Scanning" } }
    Component { id: emptyCard; EmptyStateCard { width: 500; icon: "doc"; text: "None" } }
    Component { id: doneMoment; DoneMoment { title: "Done"; detail: "Freed" } }
    Component { id: glassObject; GlassObject { systemName: "key" } }
    Component { id: appBackground; AppBackground { width: 400; height: 300 } }
    Component { id: appIcon; AppIcon {} }
    Component { id: rescan; RescanButton {} }
    Component { id: symbol; Symbol {} }
    Component { id: notice; TransientNotice {} }
    Component {
        id: colors

        Item {
            property color lime: Color.lime
            property color limeText: Color.onLime
            property color negativeFill: Color.negativeFill
            property color track: Color.track
            property color positive: Color.positive
        }
    }

    TestCase {
        name: "Views"
        when: windowShown

        function init() {
            Appearance.reduceMotion = true
        }

        function colorIs(actual, expected, message) {
            verify(Qt.colorEqual(actual, expected), message + ": " + actual + " is not " + expected)
        }

        function test_bigFigureSizesItsUnit_data() {
            return [
                { tag: "floor", size: 20, text: "12.3 GB", unit: "GB", unitSize: 15, spacing: 3.6 },
                { tag: "scaled", size: 60, text: "  5 items", unit: "items", unitSize: 20.4, spacing: 10.8 },
                { tag: "kept blanks", size: 30, text: "12  GB", unit: " GB", unitSize: 15, spacing: 5.4 },
            ]
        }

        function test_bigFigureSizesItsUnit(data) {
            const f = createTemporaryObject(bigFigure, host, { text: data.text, size: data.size })
            const number = findChild(f, "number")
            const unit = findChild(f, "unit")
            verify(unit.visible)
            compare(unit.text, data.unit)
            fuzzyCompare(unit.size, data.unitSize, 1e-9)
            fuzzyCompare(unit.x - number.width, data.spacing, 1e-9)
            compare(number.font.weight, Font.Light)
        }

        function test_bigFigureLeadsWithTheWordsBeforeItsNumber() {
            const f = createTemporaryObject(bigFigure, host, { text: "已用 78%", size: 64 })
            const number = findChild(f, "number")
            const lead = findChild(f, "lead")
            compare(number.text, "78%")
            compare(number.size, 64)
            verify(lead.visible)
            compare(lead.text, "已用")
            verify(lead.size < number.size)
            fuzzyCompare(number.x - lead.width, 64 * 0.18, 1e-9)
            verify(!findChild(f, "unit").visible)
            verify(!findChild(createTemporaryObject(bigFigure, host, { text: "78% used" }), "lead").visible)
        }

        function test_bigFigureWithoutUnit() {
            for (const text of ["512", ""]) {
                const f = createTemporaryObject(bigFigure, host, { text: text })
                compare(findChild(f, "number").text, text)
                verify(!findChild(f, "unit").visible)
            }
        }

        function test_iconTileOnLimeAlwaysUsesTheLimeText() {
            const c = createTemporaryObject(colors, host)
            const onLime = createTemporaryObject(iconTile, host, { background: c.lime, foreground: "red", size: 40 })
            const symbolOf = tile => tile.children[1]
            colorIs(symbolOf(onLime).color, c.limeText, "on lime")
            fuzzyCompare(symbolOf(onLime).size, 16.8, 1e-9)
            compare(onLime.children[0].radius, 12.4)
            const plain = createTemporaryObject(iconTile, host, { foreground: "red" })
            colorIs(symbolOf(plain).color, "red", "plain")
        }

        function test_pillTones() {
            const c = createTemporaryObject(colors, host)
            const negative = createTemporaryObject(pill, host, { text: "Unsafe", tone: Pill.Tone.Negative })
            colorIs(negative.color, c.negativeFill, "negative fill")
            colorIs(negative.children[0].color, "white", "negative text")
            const lime = createTemporaryObject(pill, host, { text: "New", tone: Pill.Tone.Lime })
            colorIs(lime.color, c.lime, "lime fill")
            colorIs(lime.children[0].color, c.limeText, "lime text")
            const positive = createTemporaryObject(pill, host, { text: "Safe" })
            colorIs(positive.color, c.track, "positive fill")
            colorIs(positive.children[0].color, c.positive, "positive text")
        }

        function test_sectionHeaderTakesNoRoomInTheHub() {
            const inHub = createTemporaryObject(sectionHeader, hubHost)
            verify(!inHub.visible)
            compare(inHub.implicitHeight, 0)
            const alone = createTemporaryObject(sectionHeader, host)
            verify(alone.visible)
            verify(alone.implicitHeight > 28)
        }

        function test_heroBandBackLink() {
            const plain = createTemporaryObject(heroBand, host)
            const withBack = createTemporaryObject(heroBand, host, { backLabel: "Space" })
            verify(withBack.implicitHeight > plain.implicitHeight)
            let backs = 0
            withBack.back.connect(() => ++backs)
            mouseClick(withBack, 20, 8)
            compare(backs, 1)
        }

        function test_progressBarFill_data() {
            return [
                { tag: "zero", value: 0, width: 8, text: "0%" },
                { tag: "below", value: -1, width: 8, text: "-100%" },
                { tag: "half", value: 0.5, width: 180, text: "50%" },
                { tag: "beyond", value: 1.5, width: 360, text: "150%" },
                { tag: "not a number", value: NaN, width: 8, text: "0%" },
                { tag: "infinite", value: Infinity, width: 360, text: "0%" },
            ]
        }

        function test_progressBarFill(data) {
            const bar = createTemporaryObject(progressBar, host, { value: data.value })
            compare(bar.children[1].width, data.width)
            compare(bar.Accessible.description, data.text)
        }

        function test_progressBarEasesUnlessMotionIsReduced() {
            Appearance.reduceMotion = false
            const bar = createTemporaryObject(progressBar, host)
            bar.value = 1
            verify(bar.children[1].width < 360)
            tryCompare(bar.children[1], "width", 360, 1000)
        }

        function test_progressBarDrawsItsValueAtOnceWhenResized() {
            Appearance.reduceMotion = false
            const bar = createTemporaryObject(progressBar, host, { value: 0.72, width: 40 })
            fuzzyCompare(bar.children[1].width, 40 * 0.72, 1e-9)
            bar.width = 360
            fuzzyCompare(bar.children[1].width, 360 * 0.72, 1e-9)
        }

        function test_scoreRingSweep() {
            const ring = createTemporaryObject(scoreRing, host, { score: 25 })
            compare(ring.sweep, 90)
            ring.score = 0
            compare(ring.sweep, 0)
            ring.score = 100
            compare(ring.sweep, 360)
            ring.score = 140
            compare(ring.sweep, 360)
        }

        function test_scanCardPercentage_data() {
            return [
                { tag: "almost", progress: 0.999, text: "99%" },
                { tag: "done", progress: 1, text: "100%" },
                { tag: "start", progress: 0, text: "0%" },
            ]
        }

        function test_scanCardPercentage(data) {
            const card = createTemporaryObject(scanCard, host, { progress: data.progress })
            compare(findChild(card, "percent").text, data.text)
            verify(!findChild(card, "cancel").visible)
            verify(!findChild(card, "cancelled").visible)
        }

        function test_scanCardCancelled() {
            let cancels = 0
            const card = createTemporaryObject(scanCard, host, {
                cancelTitle: "Cancel", cancelAction: () => ++cancels, cancelledText: "Scan cancelled" })
            verify(findChild(card, "cancelled").visible)
            verify(!findChild(card, "bar").visible)
            verify(!findChild(card, "percent").visible)
            const button = findChild(card, "cancel")
            verify(button.visible)
            waitForRendering(card)
            mouseClick(button)
            compare(cancels, 1)
            const titleOnly = createTemporaryObject(scanCard, host, { cancelTitle: "Cancel" })
            verify(!findChild(titleOnly, "cancel").visible)
        }

        function test_emptyCardHeight() {
            const tight = createTemporaryObject(emptyCard, host, { minHeight: 0 })
            const tall = createTemporaryObject(emptyCard, host, { minHeight: 400 })
            verify(tight.implicitHeight > 80 && tight.implicitHeight < 200)
            compare(tall.implicitHeight, 400)
        }

        function test_doneMomentAppears() {
            const still = createTemporaryObject(doneMoment, host)
            compare(still.shown, 1, "at once under reduced motion")
            Appearance.reduceMotion = false
            const moving = createTemporaryObject(doneMoment, host)
            verify(moving.shown < 1)
            tryCompare(moving, "shown", 1, 1000)
        }

        function test_decorationsRestUnderReducedMotion() {
            const object = createTemporaryObject(glassObject, host)
            const background = createTemporaryObject(appBackground, host)
            wait(150)
            compare(object.lift, 0)
            compare(background.drift, 0)
            Appearance.reduceMotion = false
            const bobbing = createTemporaryObject(glassObject, host)
            const drifting = createTemporaryObject(appBackground, host)
            tryVerify(() => bobbing.lift > 0 && drifting.drift > 0, 1000)
        }

        function test_appIconFallsBackToTheFirstCharacter() {
            const icon = createTemporaryObject(appIcon, host, { bundleIdentifier: "org.example.NoSuchApp", name: "safari" })
            const fallback = findChild(icon, "fallback")
            verify(fallback.visible)
            compare(fallback.children[0].text, "s")
            const empty = createTemporaryObject(appIcon, host, { name: "" })
            compare(findChild(empty, "fallback").children[0].text, "")
        }

        function test_rescanButtonFollowsTheLanguage() {
            const model = { t: { string: key => key === "junk.rescan" ? "Scan Again" : key } }
            const button = createTemporaryObject(rescan, host, { model: model })
            compare(button.text, "Scan Again")
            compare(button.symbol, "arrow.clockwise")
            button.model = { t: { string: key => "再次扫描" } }
            compare(button.text, "再次扫描")
        }

        function test_symbolsFallBackVisibly() {
            const known = createTemporaryObject(symbol, host, { name: "house" })
            compare(known.found, kitAssetsPresent)
            const unknown = createTemporaryObject(symbol, host, { name: "no.such.symbol" })
            verify(!unknown.found)
            verify(unknown.implicitWidth > 0)
        }

        function test_noticeShows() {
            const n = createTemporaryObject(notice, root)
            verify(!n.visible)
            n.show()
            verify(n.visible)
        }
    }
}
