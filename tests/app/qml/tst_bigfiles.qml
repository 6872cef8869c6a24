import QtQuick
import QtTest
import Sorvane

// The large-files page on the application model of the test's home: the first scan, rows from listed
// files, ticking by click and check box, the filters, and a look in both schemes written to
// "bigfiles-light.png" and "bigfiles-dark.png" in the build folder.
Item {
    id: root

    width: 1100
    height: 760

    Item {
        id: lightHost

        anchors.fill: parent
        Environment.colorScheme: Environment.Light
    }
    Item {
        id: darkHost

        anchors.fill: parent
        Environment.colorScheme: Environment.Dark
    }

    Component {
        id: page

        Item {
            id: frame

            property alias view: view

            width: root.width
            height: root.height

            AppBackground {
                anchors.fill: parent
            }
            BigFilesView {
                id: view

                anchors.fill: parent
            }
        }
    }

    TestCase {
        name: "BigFiles"
        when: windowShown

        function initTestCase() {
            Appearance.reduceMotion = true
        }

        function init() {
            appFixture.clearFiles()
            appModel.largeFileAgeYears = 0
        }

        function open(scheme) {
            const frame = createTemporaryObject(page, scheme === Environment.Dark ? darkHost : lightHost)
            // The page scans when it first appears; this home has nothing that big.
            tryCompare(frame.view.presenter, "scanning", false)
            return frame.view
        }

        function listSomeFiles() {
            return [
                appFixture.addFile("Movies/Holiday 2023.mkv", 4200000000, 400, "video"),
                appFixture.addFile("Downloads/debian-12.iso", 3900000000, 20, "diskImage"),
                appFixture.addFile("Backups/photos-archive.zip", 1600000000, -1, "archive"),
                appFixture.addFile("Projects/render-cache.bin", 650000000, 3, "other"),
            ]
        }

        function test_firstAppearanceScansAndShowsTheEmptyCard() {
            const view = open(Environment.Light)
            verify(findChild(view, "emptyState").visible)
            verify(!findChild(view, "fileList").visible)
            const trash = findChild(view, "trash")
            verify(!trash.enabled)
            compare(trash.text, "Select items first")
            verify(!findChild(view, "move").enabled)
        }

        function test_rowsFlipOnClickAndFollowTheCheckBox() {
            const view = open(Environment.Light)
            const paths = listSomeFiles()
            tryVerify(() => findChild(view, "fileList").visible)
            compare(view.presenter.ids.length, 4)
            const row = findChild(view, "row:" + paths[0])
            waitForRendering(view)

            const click = findChild(row, "clickArea")
            mouseClick(click, 300, click.height / 2)
            compare(view.presenter.trashTitle, "Move 4.2 GB to Trash")
            const box = findChild(row, "checkbox")
            verify(box.checked)
            mouseClick(box)
            verify(!box.checked)
            compare(view.presenter.trashTitle, "Select items first")
            mouseClick(box)
            verify(box.checked)
            verify(findChild(view, "trash").enabled)
            compare(findChild(view, "figure").text, "10.35 GB")
        }

        function test_filtersNarrowTheRows() {
            const view = open(Environment.Light)
            listSomeFiles()
            tryCompare(view.presenter.ids, "length", 4)

            mouseClick(findChild(view, "chip.diskImage"))
            compare(view.presenter.kind, "diskImage")
            compare(view.presenter.ids.length, 1)
            verify(findChild(view, "chip.diskImage").selected)
            verify(!findChild(view, "chip.all").selected)

            const age = findChild(view, "ageMenu")
            mouseClick(age)
            const popup = findChild(age, "popup")
            tryVerify(() => popup.opened)
            mouseClick(findChild(popup.contentItem, "option1"))
            compare(appModel.largeFileAgeYears, 1)
            compare(age.value, "1 year")
            // The disk image was opened 20 days ago.
            compare(view.presenter.listState, "empty")
            verify(findChild(view, "emptyState").visible)
            mouseClick(findChild(view, "chip.all"))
            // The film of 400 days ago and the archive never opened.
            compare(view.presenter.ids.length, 2)
        }

        function test_screenshots_data() {
            return [
                { tag: "light", scheme: Environment.Light },
                { tag: "dark", scheme: Environment.Dark },
            ]
        }

        function test_screenshots(data) {
            const view = open(data.scheme)
            const paths = listSomeFiles()
            view.presenter.setSelected(paths[0], true)
            view.presenter.setSelected(paths[2], true)
            tryVerify(() => findChild(view, "fileList").visible)
            wait(300)
            waitForRendering(root)
            const image = grabImage(root)
            image.save(screenshotFolder + "/bigfiles-" + data.tag + ".png")
        }
    }
}
