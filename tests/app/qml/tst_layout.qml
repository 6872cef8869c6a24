import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// The page frame: margins, the column's width, the dock's place and the scroll-edge fade.
Item {
    id: root

    width: 1400
    height: 800

    Item {
        id: hubHost

        width: 1400
        height: 800
        Environment.inHub: true
    }

    Component {
        id: page

        PageLayout {
            property alias block: block

            width: 1400
            height: 600

            Rectangle {
                id: block

                implicitHeight: 100
                Layout.fillWidth: true
                color: "transparent"
            }
        }
    }
    Component {
        id: dockPage

        PageWithDock {
            width: 1400
            height: 600

            Item { implicitHeight: 100 }
        }
    }
    Component { id: dock; ActionDock { width: 1400; height: 600; SecondaryButton { text: "Go" } } }

    TestCase {
        name: "Layout"
        when: windowShown

        function init() {
            Appearance.reduceMotion = true
        }

        function margins(layout) {
            const column = findChild(layout, "column")
            const body = findChild(layout, "body")
            // The top as the page shows it: under the tabs the scroll view reaches above the page.
            return { top: body.mapToItem(layout, 0, 0).y, bottom: column.height - body.y - body.height, side: body.x,
                     width: column.width }
        }

        function test_marginsOfAPage() {
            const alone = margins(createTemporaryObject(page, root))
            compare(alone.top, 28)
            compare(alone.bottom, 40)
            compare(alone.side, 40)
            compare(margins(createTemporaryObject(page, hubHost)).top, 2)
            compare(margins(createTemporaryObject(dockPage, root).page).bottom, 108)
        }

        function test_columnWidthIsReported() {
            const wide = createTemporaryObject(page, root)
            compare(wide.columnWidth, 1100)
            let reported = []
            wide.widthReported.connect(w => reported.push(w))
            wide.width = 900
            compare(wide.columnWidth, 900)
            compare(reported, [900])
            compare(margins(wide).width, 900)
        }

        function test_dockCentresOverTheColumn_data() {
            return [
                { tag: "reported", contentWidth: 1100, region: 1020 },
                { tag: "not yet", contentWidth: 0, region: 1400 - 40 },
                { tag: "narrow", contentWidth: 50, region: 0 },
            ]
        }

        function test_dockCentresOverTheColumn(data) {
            const d = createTemporaryObject(dock, root, { contentWidth: data.contentWidth })
            const capsule = findChild(d, "capsule")
            fuzzyCompare(capsule.x + capsule.width / 2, 40 + data.region / 2, 1e-9)
            compare(capsule.y + capsule.height, 600 - 14)
            verify(capsule.height >= 56)
        }

        function test_fadeFollowsTheScroll() {
            const p = createTemporaryObject(page, root)
            // 1000 pt of content in a 600-pt view: the block plus the page's margins.
            p.block.implicitHeight = 1000 - 28 - 40
            const fade = findChild(p, "fade")
            tryCompare(fade, "contentHeight", 1000)
            compare(fade.topHeight, 0)
            compare(fade.bottomHeight, 28)
            p.flickable.contentY = 12
            compare(fade.topHeight, 9)
            compare(fade.bottomHeight, 28)
            p.flickable.contentY = 394
            compare(fade.topHeight, 18)
            compare(fade.bottomHeight, 7)
            p.flickable.contentY = 400
            compare(fade.bottomHeight, 0)
            verify(!fade.masking, "the software renderer draws no mask")
        }

        function test_maskGoesOnTheScrollView() {
            const p = createTemporaryObject(page, root)
            const fade = findChild(p, "fade")
            verify(!p.flickable.layer.enabled)
            fade.masking = true // as under a hardware renderer
            verify(p.flickable.layer.enabled)
            verify(p.flickable.layer.effect !== null)
            fade.masking = false
            verify(!p.flickable.layer.enabled)
        }

        function test_noFadeForContentThatFits() {
            const p = createTemporaryObject(page, root)
            const fade = findChild(p, "fade")
            compare(fade.topHeight, 0)
            compare(fade.bottomHeight, 0)
        }
    }
}
