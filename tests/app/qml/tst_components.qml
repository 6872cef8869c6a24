import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// Every component of the kit, made in the light scheme, the dark scheme and on the action dock.
Item {
    id: root

    width: 1200
    height: 900

    Item {
        id: lightHost

        width: 500
        height: 800
        Environment.colorScheme: Environment.Light
    }
    Item {
        id: darkHost

        x: 600
        width: 500
        height: 800
        Environment.colorScheme: Environment.Dark
    }
    PageWithDock {
        id: dockPage

        width: 900
        height: 600
        visible: false
        Environment.colorScheme: Environment.Dark
    }

    Component { id: kitText; KitText { text: "Text" } }
    Component { id: buttonLabel; ButtonLabel { text: "Label"; symbol: "checkmark" } }
    Component { id: symbol; Symbol { name: "house" } }
    Component { id: handButton; HandButton { contentItem: KitText { text: "Row" } } }
    Component { id: primaryButton; PrimaryButton { text: "Clean"; large: true } }
    Component { id: primaryDisabled; PrimaryButton { text: "Clean"; enabled: false } }
    Component { id: secondaryButton; SecondaryButton { text: "Move"; symbol: "folder" } }
    Component { id: secondaryOnDark; SecondaryButton { text: "Move"; onDark: true } }
    Component { id: tertiaryButton; TertiaryButton { text: "Details" } }
    Component { id: pillToggle; PillToggle { text: "Alerts"; checked: true } }
    Component { id: quillCheckbox; QuillCheckbox { checked: true } }
    Component { id: card; Card { bordered: true; KitText { text: "In a card" } } }
    Component { id: pill; Pill { text: "Safe"; tone: Pill.Tone.Negative } }
    Component { id: iconTile; IconTile { systemName: "bell"; size: 36 } }
    Component { id: bigFigure; BigFigure { text: "12.3 GB"; size: 56 } }
    Component { id: sectionHeader; SectionHeader { title: "Large files"; subtitle: "Find what fills the disk" } }
    Component { id: heroBand; HeroBand { title: "Space"; backLabel: "Back" } }
    Component { id: progressBar; ProgressBar { width: 300; value: 0.4 } }
    Component { id: scoreRing; ScoreRing { score: 72; size: 120; caption: "Score" } }
    Component { id: glassObject; GlassObject { systemName: "magnifyingglass"; size: 88 } }
    Component { id: glassSurface; GlassSurface { width: 100; height: 60 } }
    Component { id: pageLayout; PageLayout { width: 400; height: 300; KitText { text: "Page" } } }
    Component { id: pageWithDock; PageWithDock { width: 400; height: 300; KitText { text: "Page" } bar: [PrimaryButton { text: "Go" }] } }
    Component { id: appBackground; AppBackground { width: 400; height: 300 } }
    Component { id: keyboardList; KeyboardList { ids: ["a"]; KeyboardRow { rowId: "a"; KitText { text: "a" } } } }
    Component { id: scanProgressCard; ScanProgressCard { width: 400; title: "Scanning"; progress: 0.5; cancelTitle: "Cancel"; cancelAction: () => {} } }
    Component { id: scanningBand; ScanningBand { width: 400; text: "Measuring" } }
    Component { id: scanningFigure; ScanningFigure { text: "Scanning…" } }
    Component { id: summaryHeader; SummaryHeader { width: 400; kicker: "Junk"; figure: BigFigure { text: "3 GB" } detail: KitText { text: "in 4 places" } trailing: RescanButton {} } }
    Component { id: rescanButton; RescanButton {} }
    Component { id: emptyStateCard; EmptyStateCard { width: 400; icon: "checkmark.circle"; text: "Nothing found"; minHeight: 200 } }
    Component { id: doneMoment; DoneMoment { title: "Done"; detail: "Freed 2 GB" } }
    Component { id: glassList; GlassList { width: 400; KitText { text: "one" } RowDivider {} KitText { text: "two" } } }
    Component { id: recHeader; RecHeader { text: "Recommended" } }
    Component { id: appIcon; AppIcon { bundleIdentifier: "org.example.None"; name: "example" } }
    Component { id: notice; TransientNotice {} }

    TestCase {
        name: "Components"
        when: windowShown

        function init() {
            Appearance.reduceMotion = true
        }

        function test_everyComponent_data() {
            const components = {
                KitText: kitText, ButtonLabel: buttonLabel, Symbol: symbol, HandButton: handButton,
                PrimaryButton: primaryButton, PrimaryButtonDisabled: primaryDisabled,
                SecondaryButton: secondaryButton, SecondaryButtonOnDark: secondaryOnDark,
                TertiaryButton: tertiaryButton, PillToggle: pillToggle, QuillCheckbox: quillCheckbox, Card: card,
                Pill: pill, IconTile: iconTile, BigFigure: bigFigure, SectionHeader: sectionHeader,
                HeroBand: heroBand, ProgressBar: progressBar, ScoreRing: scoreRing, GlassObject: glassObject,
                GlassSurface: glassSurface, PageLayout: pageLayout, PageWithDock: pageWithDock,
                AppBackground: appBackground, KeyboardList: keyboardList, ScanProgressCard: scanProgressCard,
                ScanningBand: scanningBand, ScanningFigure: scanningFigure, SummaryHeader: summaryHeader,
                RescanButton: rescanButton, EmptyStateCard: emptyStateCard, DoneMoment: doneMoment,
                GlassList: glassList, RecHeader: recHeader, AppIcon: appIcon
            }
            const rows = []
            for (const name in components) {
                for (const host of ["light", "dark", "dock"])
                    rows.push({ tag: name + " " + host, component: components[name], host: host })
            }
            return rows
        }

        function test_everyComponent(data) {
            let parent = data.host === "light" ? lightHost : darkHost
            if (data.host === "dock") {
                parent = dockPage
            }
            const item = createTemporaryObject(data.component, parent)
            verify(item !== null, data.tag)
            if (data.host === "dock") {
                // Into the dock's bar, where the scheme is light and onLimeDock holds.
                dockPage.bar = [item]
            }
            wait(0)
            verify(item.implicitWidth >= 0 && item.implicitHeight >= 0)
        }

        function test_noticeObject() {
            const n = createTemporaryObject(notice, root)
            verify(!n.visible)
            n.show()
            verify(n.visible)
        }
    }
}
