import QtQuick
import QtQuick.Layouts
import QtTest
import Sorvane

// A page of the kit's components in the light and the dark scheme side by side, written to
// "kit-gallery.png" in the build folder for a look by eye.
Item {
    id: root

    width: 1560
    height: 1900

    component Gallery: Item {
        id: gallery

        width: 780
        height: root.height
        clip: true

        AppBackground {
            anchors.fill: parent
        }
        ColumnLayout {
            id: column

            x: 40
            y: 28
            width: parent.width - 80
            spacing: 18

            HeroBand {
                title: "Large files"
                subtitle: "Files over 100 MB in your home folder, largest first."
                backLabel: "Space"
            }
            SummaryHeader {
                kicker: "Junk found"
                help: "Caches and logs that can go"
                figure: BigFigure { text: "12.3 GB"; size: 56 }
                detail: KitText { text: "in 1,284 items"; color: Color.inkSecondary }
                trailing: RescanButton { model: ({ t: { string: key => "Scan Again" } }) }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 12

                PrimaryButton { text: "Clean 12.3 GB"; large: true }
                PrimaryButton { text: "Review" }
                PrimaryButton { text: "Disabled"; enabled: false }
                SecondaryButton { text: "Move…"; symbol: "folder" }
                SecondaryButton { text: "On dark"; onDark: true }
                TertiaryButton { text: "Details" }
                TertiaryButton { text: "Off"; enabled: false }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10

                Pill { text: "Positive"; tone: Pill.Tone.Positive }
                Pill { text: "Warning"; tone: Pill.Tone.Warning }
                Pill { text: "Negative"; tone: Pill.Tone.Negative }
                Pill { text: "Neutral"; tone: Pill.Tone.Neutral }
                Pill { text: "Lime"; tone: Pill.Tone.Lime }
                IconTile { systemName: "bell"; size: 36 }
                IconTile { systemName: "wifi.exclamationmark"; size: 36; background: Color.warningFill; foreground: Color.warning }
                IconTile { systemName: "checkmark.circle.fill"; size: 36; background: Color.lime }
                IconTile { systemName: "no.such.symbol"; size: 36 }
                QuillCheckbox { checked: true }
                QuillCheckbox { checked: false }
                QuillCheckbox { checked: true; enabled: false }
            }
            Card {
                padding: 18

                PillToggle {
                    Layout.fillWidth: true
                    checked: true

                    IconTile { systemName: "menubar.rectangle"; size: 36 }
                    KitText { text: "Menu bar"; size: 15; weight: Font.Bold }
                }
                RowDivider { Layout.topMargin: 12; Layout.bottomMargin: 12 }
                PillToggle {
                    Layout.fillWidth: true
                    text: "Alerts"
                    checked: false
                }
            }
            RowLayout {
                spacing: 24

                ScoreRing { score: 72; size: 110; caption: "Health"; stroke: Color.lime }
                ScoreRing { score: 25; size: 110; caption: "Quarter"; stroke: Color.critical }
                GlassObject { systemName: "magnifyingglass"; size: 88 }
                ColumnLayout {
                    Layout.fillWidth: true
                    ProgressBar { Layout.fillWidth: true; value: 0.35 }
                    ProgressBar { Layout.fillWidth: true; value: 0; height: 12 }
                    BigFigure { text: "5 items"; size: 34 }
                    ScanningFigure { text: "Scanning…" }
                }
            }
            ScanProgressCard {
                title: "Looking for junk"
                progress: 0.999
                cancelTitle: "Cancel"
                cancelAction: () => {}
            }
            ScanningBand { text: "Measuring your disk…" }
            RowLayout {
                spacing: 18

                EmptyStateCard { icon: "checkmark.circle"; text: "Nothing to clean"; minHeight: 200 }
                DoneMoment { title: "All clean"; detail: "Freed 2.1 GB from 312 items" }
            }
            RecHeader { text: "Recommended" }
            KeyboardList {
                id: junkList

                Layout.fillWidth: true
                ids: ["a", "b", "c"]
                focusedId: "b"

                GlassList {

                    Repeater {
                        model: [["a", "safari", "Browser caches"], ["b", "example", "Mail downloads"], ["c", "Ünity", "Old logs"]]

                        delegate: ColumnLayout {
                            required property var modelData
                            required property int index

                            Layout.fillWidth: true
                            spacing: 0

                            RowDivider { visible: index > 0 }
                            KeyboardRow {
                                Layout.fillWidth: true
                                list: junkList
                                rowId: modelData[0]

                                RowLayout {
                                    implicitHeight: 56
                                    spacing: 14

                                    Item { implicitWidth: 4 }
                                    AppIcon { name: modelData[1]; bundleIdentifier: "org.example." + modelData[1]; size: 34 }
                                    KitText { Layout.fillWidth: true; text: modelData[2]; size: 14; weight: Font.Bold }
                                    KitText { text: "1.2 GB"; color: Color.inkSecondary }
                                    Item { implicitWidth: 14 }
                                }
                            }
                        }
                    }
                }
            }
        }
        ActionDock {
            anchors.fill: parent
            contentWidth: gallery.width

            PrimaryButton { text: "Clean 12.3 GB"; large: true }
            SecondaryButton { text: "Select all" }
            PrimaryButton { text: "Off"; enabled: false }
        }
    }

    Gallery {
        Environment.colorScheme: Environment.Light
    }
    Gallery {
        x: 780
        Environment.colorScheme: Environment.Dark
    }

    TestCase {
        name: "Gallery"
        when: windowShown

        function initTestCase() {
            Appearance.reduceMotion = true
        }

        function test_screenshot() {
            wait(700) // the appearing check mark settles
            waitForRendering(root)
            const image = grabImage(root)
            verify(image.width === root.width)
            image.save(screenshotFolder + "/kit-gallery.png")
        }
    }
}
