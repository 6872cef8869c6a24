// The duplicates and similar-photos pages of the running application, acting on its home: the prompt,
// the scan, the ticks and the Trash, every action from the keys, with screenshots of each state in both
// appearances and languages.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/diskclean/DuplicatesPresenter.hpp"
#include "app/model/RawText.hpp"
#include "tests/app/kit/ContrastRatio.hpp"
#include "tests/app/running/KeyDriving.hpp"
#include "tests/app/running/RunningApp.hpp"
#include "tests/support/Scene.hpp"

namespace sorvane::testing {
namespace {

namespace fs = std::filesystem;

// A picture with the structure of a photograph, fixed by the seed.
QImage scene(std::uint32_t seed) {
    // At 480 by 360 the picture is 4:3, so the smaller versions the tests make, 240 by 180 and 400
    // by 300, keep its proportions even though they are scaled with the aspect ratio ignored.
    return testing::plainScene(seed, 480, 360);
}

// Runs the application on the shared home and puts that home back afterwards. Each test fills the
// folders through copy() and picture(), drives a page, often through shootStates(), and reads the
// result from the disk, the model and the activity log.
class DuplicatesTest : public RunningApp {
protected:
    // The base class is built first, so the body can already ask the model where its log is. The
    // log is read before a test adds anything to it.
    DuplicatesTest() : RunningApp(Live{}) {
        std::ifstream in(logFile(), std::ios::binary);
        // The empty braces are the end-of-stream iterator, so the whole file is taken, byte for
        // byte. A log that cannot be opened leaves the string empty.
        seededLog.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The home is shared with the other tests of this program, which count on the seeded log.
    ~DuplicatesTest() override {
        // Removing a folder that the test never made is no error, so the one list serves every
        // test here.
        for (const char* folder : {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Videos"})
            fs::remove_all(home / folder);
        // Truncating drops whatever lines the test's own removals added after the seeded ones.
        std::ofstream(logFile(), std::ios::binary | std::ios::trunc) << seededLog;
    }
    std::string logFile() { return model().activityLog().file.string(); }

    // A sparse file whose first byte is `mark`: equal marks and sizes are duplicates.
    std::string copy(const std::string& relative, std::int64_t size, char mark) const {
        const fs::path path = home / relative;
        // Needed before the stream opens, since an ofstream creates the file but not its folders.
        fs::create_directories(path.parent_path());
        {
            // The inner scope closes the stream, so the mark is written out before the file is
            // extended.
            std::ofstream out(path, std::ios::binary);
            out.put(mark);
        }
        // The added length reads as zeros, so two files of one size differ in their first byte or
        // not at all. The size must be at least 1, or the mark itself is cut off.
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        return path.string();
    }
    std::string picture(const std::string& relative, const QImage& image) const {
        const fs::path path = home / "Pictures" / relative;
        fs::create_directories(path.parent_path());
        // EXPECT and not ASSERT, because an ASSERT returns without a value and this method has to
        // return the path.
        EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "JPEG", 85));
        return path.string();
    }

    // Walks the item tree depth first, parents before children, and appends to `found` without
    // clearing it, so callers pass an empty vector.
    static void collect(QQuickItem* root, const QString& name, std::vector<QQuickItem*>& found) {
        if (root->objectName() == name && root->isVisible()) found.push_back(root);
        for (QQuickItem* child : root->childItems()) collect(child, name, found);
    }
    bool thumbnailsReady() const {
        std::vector<QQuickItem*> thumbnails;
        collect(window->contentItem(), QStringLiteral("thumbnail"), thumbnails);
        // The check for an empty list matters: all_of is true of nothing, so a page that has not
        // yet built its thumbnails would otherwise count as ready.
        return !thumbnails.empty() && std::ranges::all_of(thumbnails, [](QQuickItem* thumbnail) {
            return thumbnail->property("ready").toBool();
        });
    }
    // The two pages keep separate phases in the one model; `photos` picks which is compared.
    bool phaseIs(bool photos, const char* phase) {
        const DuplicatesModel& dup = *model().duplicates();
        return (photos ? dup.photosPhase() : dup.duplicatesPhase()) == QLatin1StringView(phase);
    }

    struct Variant {
        AppTheme theme;
        AppLanguage language;
    };
    // The first entry is the state shootStates() returns to at its end, so light English has to
    // stay in front.
    static constexpr Variant variants[] = {{AppTheme::light, AppLanguage::english},
                                           {AppTheme::dark, AppLanguage::english},
                                           {AppTheme::light, AppLanguage::simplifiedChinese},
                                           {AppTheme::dark, AppLanguage::simplifiedChinese}};
    void apply(const Variant& variant) {
        model().setTheme(variant.theme);
        model().setLanguage(variant.language);
        settle();
    }
    // Gives "dup-<section>-<state>-<theme>", with "-zh-Hans" added for Chinese and nothing for
    // English, so the four variants of a state never share a name.
    QString shotName(AppSection section, const Variant& variant, const char* state) const {
        return QStringLiteral("dup-") + rawText(section) + u'-' + QLatin1StringView(state) + u'-' +
               rawText(variant.theme) +
               (variant.language == AppLanguage::simplifiedChinese ? QStringLiteral("-zh-Hans") : QString());
    }

    // Every state of a section in every variant: the prompt, the progress card as a scan starts, and the
    // results. Ends with the results shown, in English and the light appearance.
    void shootStates(AppSection section) {
        const bool photos = section == AppSection::similarPhotos;
        model().setSection(section);
        // All four prompts are shot before any scan, because the prompt is gone once the page has
        // results.
        for (const Variant& variant : variants) {
            apply(variant);
            ASSERT_NE(visibleItem(QStringLiteral("prompt")), nullptr);
            shot(shotName(section, variant, "prompt"));
        }
        // Scans once per variant, since the progress card is up only while a scan runs. The first
        // round starts from the prompt's button; later rounds find no prompt and use the rescan
        // button.
        for (const Variant& variant : variants) {
            apply(variant);
            QQuickItem* start = visibleItem(QStringLiteral("promptButton"));
            if (!start) start = visibleItem(QStringLiteral("rescan"));
            ASSERT_NE(start, nullptr);
            const QPointF centre = start->mapToScene(QPointF(start->width() / 2, start->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
            // The click delivers pending events, so a small fixture's scan may already have finished;
            // the card is shot whenever it is still up.
            ASSERT_TRUE(phaseIs(photos, "working") || phaseIs(photos, "done"));
            if (phaseIs(photos, "working")) shot(shotName(section, variant, "progress"));
            // Waiting for the end keeps the scans from overlapping and leaves results on the page
            // for the next round and for the loop below.
            ASSERT_TRUE(QTest::qWaitFor([&] { return phaseIs(photos, "done"); }, 60000));
        }
        for (const Variant& variant : variants) {
            apply(variant);
            ASSERT_NE(visibleItem(QStringLiteral("summary")), nullptr);
            // Only the photo page is held back for its pictures; without the wait a shot could
            // show tiles still unfilled.
            if (photos) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnailsReady(); }, 60000));
            }
            settle();
            shot(shotName(section, variant, "results"));
        }
        apply(variants[0]);
    }

    // Set after the base class is built and before the constructor's body runs.
    const fs::path home = runningHome();
    std::string seededLog;
};

// A fresh launch: the first search of each page shows what it found, not the state before it.
TEST_F(DuplicatesTest, TheFirstSearchAfterLaunchShowsWhatItFound) {
    // Same size and same mark, so these two make the single group expected of the duplicates page;
    // the two pictures below do the same for the similar-photos page.
    copy("Documents/report.pdf", 2'400'000, 'a');
    copy("Downloads/report.pdf", 2'400'000, 'a');
    const QImage trip = scene(7);
    picture("trip.jpg", trip);
    picture("trip small.jpg", trip.scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));

    // Both pages are searched in one launch, each for the first time, so neither result can come
    // from an earlier scan.
    for (const AppSection section : {AppSection::duplicates, AppSection::similarPhotos}) {
        SCOPED_TRACE(rawText(section).toStdString());
        const bool photos = section == AppSection::similarPhotos;
        model().setSection(section);
        settle();
        click(visibleItem(QStringLiteral("promptButton")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return phaseIs(photos, "done"); }, 60000));
        settle();
        // The prompt must have given way to the results, not merely have the count shown beside
        // it.
        EXPECT_EQ(visibleItem(QStringLiteral("prompt")), nullptr);
        QQuickItem* count = visibleItem(QStringLiteral("groupCount"));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->property("text").toString(), "1 group");
    }
}

// Three equal reports and two equal films make two groups. One report is unticked by hand, so one
// report and one film go, and the test follows them to the Trash, the log and the rescan.
TEST_F(DuplicatesTest, TickedCopiesGoToTheTrashAndTheKeptOnesStay) {
    const std::string kept = copy("Documents/report.pdf", 2'400'000, 'a');
    const std::string downloaded = copy("Downloads/report.pdf", 2'400'000, 'a');
    const std::string onDesktop = copy("Desktop/report copy.pdf", 2'400'000, 'a');
    const std::string film = copy("Videos/holiday.mkv", 1'600'000, 'b');
    const std::string filmCopy = copy("Music/holiday.mkv", 1'600'000, 'b');
    // As long as the reports but with another mark, so a match on size alone would wrongly put it
    // in their group.
    copy("Documents/unique.bin", 2'400'000, 'c');
    shootStates(AppSection::duplicates);

    EXPECT_EQ(visibleItem(QStringLiteral("groupCount"))->property("text").toString(), "2 groups");
    // Keep the desktop copy too: untick it, then trash the rest.
    QQuickItem* row = visibleItem(QStringLiteral("fileRow:") + QString::fromStdString(onDesktop));
    ASSERT_NE(row, nullptr);
    // The box starts ticked, so this click takes the desktop copy out of the removal.
    click(find(row, QStringLiteral("checkbox"), true));
    QQuickItem* trash = visibleItem(QStringLiteral("trash"));
    ASSERT_NE(trash, nullptr);
    // One report of 2.4 MB and one film of 1.6 MB remain ticked: 4 MB. With the desktop copy still
    // ticked it would be 6.4 MB.
    EXPECT_EQ(trash->property("text").toString(), "Move 4 MB to Trash");
    click(trash);
    // The phase is already "done" before the click, so it proves nothing alone; the recorded
    // clean-up shows that the removal has taken place.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return phaseIs(false, "done") && model().lastCleanup().has_value(); }, 60000));

    const fs::path trashFiles = fs::path(qEnvironmentVariable("XDG_DATA_HOME").toStdString()) / "Trash/files";
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::exists(onDesktop));
    EXPECT_FALSE(fs::exists(downloaded));
    EXPECT_TRUE(fs::exists(trashFiles / "report.pdf"));
    // The two existence checks add up to 1 when exactly one film is left. Which of them is kept is
    // left open, and as both are called holiday.mkv the name in the Trash is the same either way.
    EXPECT_EQ(fs::exists(film) + fs::exists(filmCopy), 1);
    EXPECT_TRUE(fs::exists(trashFiles / "holiday.mkv"));
    const auto entries = model().activityLog().entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().kind, "duplicates");
    EXPECT_EQ(entries.back().removedItems, 2);
    // Files in the Trash still take up space, so nothing counts as freed; the 2,400,000 and
    // 1,600,000 bytes are logged as trashed instead.
    EXPECT_EQ(entries.back().freedBytes, 0);
    EXPECT_EQ(entries.back().trashedBytes, 4'000'000);
    // The rescan pairs the two reports that stayed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().duplicates()->duplicateGroups().size() == 1U; }, 60000));
}

// Two pairs of similar pictures and one picture on its own. In each pair the second photo is
// expected to go, and the unpaired one must be left alone.
TEST_F(DuplicatesTest, TickedPhotosGoToTheTrashWithThumbnailsShown) {
    const QImage trip = scene(7);
    picture("trip.jpg", trip);
    picture("2024/trip small.jpg", trip.scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const QImage lake = scene(21);
    picture("lake.jpg", lake);
    picture("lake again.jpg", lake.scaled(400, 300, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture("garden.jpg", scene(99));
    shootStates(AppSection::similarPhotos);

    const auto groups = model().duplicates()->photoGroups();
    ASSERT_EQ(groups.size(), 2U);
    std::vector<std::string> going;
    std::int64_t goingBytes = 0;
    for (const auto& group : groups) {
        going.push_back(group.photos[1].path.substr(std::string("photos://").size()));
        goingBytes += group.photos[1].size.bytes;
    }
    const auto logged = model().activityLog().entries().size();
    click(visibleItem(QStringLiteral("trash")));
    // The page is "done" before the click too, so the wait also asks for no groups: a pair that
    // loses one photo is no longer a group.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return phaseIs(true, "done") && model().duplicates()->photoGroups().empty(); }, 60000));

    for (const std::string& relative : going)
        EXPECT_FALSE(fs::exists(home / "Pictures" / relative)) << relative;
    EXPECT_TRUE(fs::exists(home / "Pictures/garden.jpg"));
    // One removal, one line, with what it moved to the Trash.
    const auto entries = model().activityLog().entries();
    ASSERT_EQ(entries.size(), logged + 1);
    EXPECT_EQ(entries.back().kind, "photos");
    EXPECT_EQ(entries.back().removedItems, 2);
    EXPECT_EQ(entries.back().freedBytes, 0);
    EXPECT_EQ(entries.back().trashedBytes, goingBytes);
}

// Every mouse action of the two pages has its keys: Tab reaches a copy's magnifier and a photo's picture,
// Return shows the file; Space on a box ticks it and leaves the focus there. The focused box of the last
// group is scrolled clear of the fade over the dock, and its ring holds on the photograph under it.
TEST_F(DuplicatesTest, EveryActionByKeys) {
    copy("Documents/budget.ods", 2'400'000, 'a');
    copy("Downloads/budget.ods", 2'400'000, 'a');
    // Each seed gives a picture and a half-size copy, hence the three photo groups asserted
    // further down.
    for (const std::uint32_t seed : {7U, 21U, 40U}) {
        const QImage photo = scene(seed);
        picture("trip " + std::to_string(seed) + ".jpg", photo);
        picture("2024/trip " + std::to_string(seed) + " small.jpg",
                photo.scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    // Key presses and the active focus item depend on the window being active.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QStringList revealed;
    // The screen's presenter, showing files through the test rather than a file manager.
    const auto presenter = [&](AppSection section) {
        // Goes from the visible screen item to its loaded page and on to that page's presenter.
        // Each section has to be showing when this is called, so it is called again after the
        // switch to photos. A null result means the screen or its presenter was not found.
        QQuickItem* screen = visibleItem(QStringLiteral("screen.") + rawText(section));
        auto* found = screen ? qobject_cast<DuplicatesPresenter*>(
                                   screen->property("item").value<QObject*>()->property("presenter").value<QObject*>())
                             : nullptr;
        if (found) found->revealFile = [&](const QString& path) { revealed.append(path); };
        return found;
    };
    const auto named = [](const QString& name, const QString& holder) {
        // The names are captured by value, because the returned predicate outlives the arguments
        // it was made from.
        return [name, holder](QQuickItem* item) {
            return item->objectName() == name && ancestorNameStartingWith(item, holder) != nullptr;
        };
    };

    model().setSection(AppSection::duplicates);
    settle();
    ASSERT_NE(presenter(AppSection::duplicates), nullptr);
    click(visibleItem(QStringLiteral("promptButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phaseIs(false, "done"); }, 60000));
    settle();
    ASSERT_TRUE(tabUntil(window, named(QStringLiteral("reveal"), QStringLiteral("fileRow:"))));
    // The row's name carries the file's full path, which lets the revealed path be checked against
    // it below.
    const QString row = ancestorNameStartingWith(window->activeFocusItem(), QStringLiteral("fileRow:"))->objectName();
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(QStringLiteral("fileRow:") + revealed[0], row);
    pressKey(window, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(window), "checkbox");
    // Two presses flip the tick and flip it back. The row is looked up afresh from the focus after
    // each press, so the check holds even if the row's item was replaced.
    for (int i = 0; i < 2; ++i) {
        const bool selected = ancestorNameStartingWith(window->activeFocusItem(), QStringLiteral("fileRow:"))
                                  ->property("selected")
                                  .toBool();
        pressKey(window, Qt::Key_Space);
        ASSERT_EQ(focusedName(window), "checkbox");
        QQuickItem* holder = ancestorNameStartingWith(window->activeFocusItem(), QStringLiteral("fileRow:"));
        EXPECT_EQ(holder->objectName(), row);
        EXPECT_NE(holder->property("selected").toBool(), selected);
    }

    model().setSection(AppSection::similarPhotos);
    settle();
    ASSERT_NE(presenter(AppSection::similarPhotos), nullptr);
    click(visibleItem(QStringLiteral("promptButton")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return phaseIs(true, "done"); }, 60000));
    ASSERT_EQ(model().duplicates()->photoGroups().size(), 3U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return thumbnailsReady(); }, 60000));
    settle();
    // Emptied so that the count of 1 below speaks for the photo page alone.
    revealed.clear();
    ASSERT_TRUE(tabUntil(window, named(QStringLiteral("open"), QStringLiteral("photoTile:"))));
    const QString tile = ancestorNameStartingWith(window->activeFocusItem(), QStringLiteral("photoTile:"))->objectName();
    pressKey(window, Qt::Key_Return);
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_TRUE(tile.endsWith(QFileInfo(revealed[0]).fileName())) << tile.toStdString();

    // The last group on the page, and the box of its first photo.
    std::vector<QQuickItem*> groups;
    for (const auto& group : model().duplicates()->photoGroups())
        groups.push_back(visibleItem(QStringLiteral("photoGroup:") + QString::fromStdString(group.id())));
    // Checked before the search for the lowest group, which calls into every item and would crash
    // on a null one.
    ASSERT_TRUE(std::ranges::none_of(groups, [](QQuickItem* group) { return group == nullptr; }));
    // Picks the group lowest on the screen by its top edge, without relying on the order of the
    // model's list.
    QQuickItem* last = *std::ranges::max_element(groups, {}, [](QQuickItem* group) { return group->mapToScene({}).y(); });
    ASSERT_TRUE(tabUntil(window, [&](QQuickItem* item) {
        return item->objectName() == QStringLiteral("checkbox") && ancestorNamed(item, last->objectName()) != nullptr;
    }));
    // Gives scrolling up to a second, 100 waits of 10 ms, to come to rest before positions are
    // read.
    for (int i = 0; i < 100 && !screensSettled(window->contentItem()); ++i) QTest::qWait(10);
    expectRingWhole(window, "the last group's box");
    QQuickItem* stroke = focusStroke(window);
    ASSERT_NE(stroke, nullptr);
    QQuickItem* page = stroke->parentItem();
    // Climbs to the root and keeps the last match, so `page` ends as the outermost clipping
    // flickable, not the nearest. With no match it stays the ring's own parent.
    for (QQuickItem* up = page; up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable") && up->clip()) page = up;
    }
    const QRectF ring = stroke->mapRectToScene(QRectF(0, 0, stroke->width(), stroke->height()));
    const QRectF shown = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
    // The dock's fade rises 110 pt from the foot of the page.
    EXPECT_LE(ring.bottom(), shown.bottom() - 110) << "under the fade over the dock";

    // Along the ring's straight edges, the photograph just outside it stands 3:1 from one of its tones.
    const QImage image = window->grabWindow();
    // The grabbed image is in device pixels and the item positions are not. On a display with a
    // ratio of 2, position 10 is read from pixel 20.
    const double scale = image.width() / static_cast<double>(window->width());
    const auto pixel = [&](double x, double y) {
        return image.pixelColor(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    const QColor lime = stroke->property("border").value<QObject*>()->property("color").value<QColor>();
    QQuickItem* halo = nullptr;
    for (QQuickItem* sibling : stroke->parentItem()->childItems()) {
        if (sibling->objectName() == QStringLiteral("focusHalo")) halo = sibling;
    }
    ASSERT_NE(halo, nullptr);
    ASSERT_TRUE(halo->isVisible());
    const QColor edge = halo->property("border").value<QObject*>()->property("color").value<QColor>();
    const QRectF outer = halo->mapRectToScene(QRectF(0, 0, halo->width(), halo->height()));
    int weak = 0;
    int samples = 0;
    // Samples one unit above and one below the halo, starting 10 in from each end to miss the
    // corners. The left and right edges are not sampled.
    for (double x = outer.left() + 10; x <= outer.right() - 10; x += 1) {
        for (const double y : {outer.top() - 1, outer.bottom() + 1}) {
            const QColor photo = pixel(x, y);
            ++samples;
            // One of the two tones is enough: contrasts of 1.5 and 4.2 pass, while 2.9 and 2.0
            // count as weak.
            if (std::max(contrastRatio(edge, photo), contrastRatio(lime, photo)) < 3.0) ++weak;
        }
    }
    // A halo less than 20 wide would give no samples, and the check for weak pixels would then
    // pass without looking at anything.
    EXPECT_GT(samples, 0);
    EXPECT_EQ(weak, 0) << "of " << samples << " pixels next to the ring";
    shot(QStringLiteral("dup-similarPhotos-focused-box"));

    for (int i = 0; i < 2; ++i) {
        pressKey(window, Qt::Key_Space);
        ASSERT_EQ(focusedName(window), "checkbox");
        EXPECT_NE(ancestorNamed(window->activeFocusItem(), last->objectName()), nullptr);
    }
    // Still the one file shown by Return, so Space on the box has ticked it without also opening
    // the photo.
    EXPECT_EQ(revealed.size(), 1);
}

} // namespace
} // namespace sorvane::testing
