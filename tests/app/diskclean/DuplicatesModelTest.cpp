/*
 * Runs the duplicates model of a complete application model against real files in a temporary
 * home. The usual path is to write files, wait for a scan, perhaps replace the ticks, wait for a
 * removal, and then read the disk, the Trash folder, the last cleanup and the activity log. Scans
 * and removals return futures, so results are read only after await(), while a cancel has to come
 * before it. Equal files and similar photos have separate groups, ticks and phases in the model,
 * and both leave one item of a group in place.
 */
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "app/diskclean/DuplicateRemovalPlan.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/support/Scene.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::waitUntil;
namespace fs = std::filesystem;
using PathSet = DuplicatesModel::PathSet;

// Files of the home's user folders and pictures, scanned and removed through a real application model:
// the clean-up runner trashes into the temporary data home.
class DuplicatesModelTest : public AppModelTest {
protected:
    // A sparse file of `size` bytes whose first byte is `mark`: equal marks and sizes are duplicates.
    std::string copy(const std::string& relative, std::int64_t size, char mark) {
        const fs::path path = home.path() / relative;
        fs::create_directories(path.parent_path());
        {
            // The inner scope closes the stream, so the mark is written out before the file gets
            // its final length.
            std::ofstream out(path, std::ios::binary);
            out.put(mark);
        }
        // The added bytes read as zeros. Marks 'a' and 'c' at 3,000,000 bytes therefore give files
        // that differ in their first byte alone, which a comparison by size would miss.
        fs::resize_file(path, static_cast<std::uintmax_t>(size));
        return path.string();
    }

    // A picture with the structure of a photograph, fixed by the seed.
    static QImage scene(std::uint32_t seed) { return testing::plainScene(seed, 320, 240); }
    // Encodes in memory and stores the result below Pictures. PNG is lossless, so what the scan
    // decodes has the pixels of the image passed in.
    std::string picture(const std::string& relative, const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The length is passed along because PNG data holds zero bytes; a view made from the
        // pointer alone would end at the first one.
        return home.write("Pictures/" + relative, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }

    // ASSERT_TRUE returns from this helper only. After a timeout the failure is recorded, but the
    // calling test still runs its next lines.
    static void await(const QFuture<void>& future) { ASSERT_TRUE(waitUntil([&] { return future.isFinished(); })); }
    // Keeps the order of the group, so a comparison with a list also checks which copy comes first
    // and is the one to stay.
    static std::vector<std::string> pathsOf(const DuplicateGroup& group) {
        std::vector<std::string> paths;
        for (const auto& file : group.files) paths.push_back(file.path);
        return paths;
    }
};

// Ticks are a set of paths apart from the groups: a finished scan sets them to the copies after
// the first, a caller may replace them freely, and the byte count applies the keep-one rule to
// whatever is ticked.
TEST_F(DuplicatesModelTest, AScanGroupsEqualFilesWithTheKeeperFirstAndTicksTheOthers) {
    const auto model = makeModel();
    DuplicatesModel& dup = *model->duplicates();
    const std::string kept = copy("Documents/report.pdf", 3'000'000, 'a');
    const std::string downloaded = copy("Downloads/report.pdf", 3'000'000, 'a');
    const std::string onDesktop = copy("Desktop/report copy.pdf", 3'000'000, 'a');
    const std::string film = copy("Movies/clip.mkv", 2'000'000, 'b');
    const std::string filmCopy = copy("Music/clip.mkv", 2'000'000, 'b');
    // Same size as the reports but another first byte, so it must not join their group.
    copy("Documents/other.pdf", 3'000'000, 'c');
    // An equal pair of 999,999 bytes, one short of a million, must stay out of the result: only
    // two groups are expected below.
    copy("Documents/small.txt", 999'999, 'a');
    copy("Documents/small copy.txt", 999'999, 'a');

    await(dup.scanDuplicates());
    EXPECT_EQ(dup.duplicatesPhase(), QStringLiteral("done"));
    EXPECT_DOUBLE_EQ(dup.duplicatesProgress(), 1.0);
    ASSERT_EQ(dup.duplicateGroups().size(), 2U);
    // Outside Downloads and Desktop first, then the shorter path.
    EXPECT_EQ(pathsOf(dup.duplicateGroups()[0]), (std::vector<std::string>{kept, downloaded, onDesktop}));
    // Neither folder is Downloads or Desktop, so length decides: "Music/clip.mkv" has 14
    // characters and "Movies/clip.mkv" 15, which makes the Music copy the keeper.
    EXPECT_EQ(pathsOf(dup.duplicateGroups()[1]), (std::vector<std::string>{filmCopy, film}));
    EXPECT_EQ(dup.selectedDuplicates(), (PathSet{downloaded, onDesktop, film}));
    // Two reports of 3,000,000 bytes and one film of 2,000,000 are ticked.
    EXPECT_EQ(dup.selectedDuplicateBytes().bytes, 8'000'000);

    // Every copy ticked: one stays, and paths of no group count for nothing.
    dup.setSelectedDuplicates({kept, downloaded, onDesktop, "/nowhere/else.pdf"});
    // Three ticked reports count as two, 2 x 3,000,000, and the film group no longer has a tick.
    EXPECT_EQ(dup.selectedDuplicateBytes().bytes, 6'000'000);

    // The same result again resets the ticks.
    await(dup.scanDuplicates());
    EXPECT_EQ(dup.selectedDuplicates(), (PathSet{downloaded, onDesktop, film}));
}

// The ticks here cover a whole group and a part of another, so the removal itself has to hold back
// one copy, not just the count shown beforehand.
TEST_F(DuplicatesModelTest, RemovingLeavesOneCopyOfEachGroupAndScansAgain) {
    const auto model = makeModel();
    DuplicatesModel& dup = *model->duplicates();
    const std::string kept = copy("Documents/report.pdf", 3'000'000, 'a');
    const std::string second = copy("Downloads/report.pdf", 3'000'000, 'a');
    const std::string third = copy("Desktop/report.pdf", 3'000'000, 'a');
    const std::string film = copy("Movies/clip.mkv", 2'000'000, 'b');
    const std::string filmCopy = copy("Music/clip.mkv", 2'000'000, 'b');
    await(dup.scanDuplicates());
    // The first group is ticked completely, its keeper included. In the second, the keeper
    // filmCopy is left unticked, so film can go without any exception.
    dup.setSelectedDuplicates({kept, second, third, film});

    // The future has to cover the scan that follows the removal as well, since the groups are read
    // below without another wait.
    await(dup.removeSelectedDuplicates());
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(third));
    EXPECT_FALSE(fs::exists(film));
    EXPECT_TRUE(fs::exists(filmCopy));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/clip.mkv"));
    ASSERT_TRUE(model->lastCleanup().has_value());
    // Four paths were ticked, but the first report was held back: two reports and one film are
    // removed.
    EXPECT_EQ(model->lastCleanup()->removedItems, 3);
    // Files in the Trash still take up disk space. The 2 x 3,000,000 + 2,000,000 bytes are
    // therefore counted as trashed, and none as freed.
    EXPECT_EQ(model->lastCleanup()->freedBytes, 0);
    EXPECT_EQ(model->lastCleanup()->trashedBytes, 8'000'000);
    EXPECT_TRUE(model->lastCleanupUsedTrash());
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "duplicates");
    // The rescan found nothing left to pair.
    EXPECT_TRUE(dup.duplicateGroups().empty());
    // The first scan starts from idle, so a start out of done can only come from the scan after
    // the removal.
    EXPECT_NE(dup.duplicatesRun().log.text().find("duplicates: done --start--> working"), std::string::npos);
}

// A cancelled scan must leave no trace in the result: the phase, groups and ticks return to what
// they were before it began, whether that was nothing or an earlier result.
TEST_F(DuplicatesModelTest, ACancelBringsBackTheGroupsAndTicksOfBefore) {
    const auto model = makeModel();
    DuplicatesModel& dup = *model->duplicates();
    const std::string kept = copy("Documents/a.bin", 1'500'000, 'a');
    const std::string other = copy("Downloads/a.bin", 1'500'000, 'a');

    // Cancelled before any result: back to idle, nothing shown.
    auto scan = dup.scanDuplicates();
    // Nothing is awaited between the start and the cancel, so the scan has not yet delivered a
    // result.
    dup.cancelDuplicates();
    await(scan);
    EXPECT_EQ(dup.duplicatesPhase(), QStringLiteral("idle"));
    EXPECT_TRUE(dup.duplicateGroups().empty());
    EXPECT_TRUE(dup.duplicatesCancelled()->visible());

    await(dup.scanDuplicates());
    ASSERT_EQ(dup.duplicateGroups().size(), 1U);
    // A copy, not a reference, so that it still holds the earlier groups when the model's own list
    // is compared with it.
    const auto shown = dup.duplicateGroups();
    // The opposite of the default, which ticks the other copy. Restored ticks can thus be told
    // from freshly reset ones.
    dup.setSelectedDuplicates({kept});
    // A new pair that a completed scan would list as a second group. Finding the old groups
    // unchanged shows that the cancelled result was dropped.
    copy("Music/b.bin", 1'500'000, 'b');
    copy("Movies/b.bin", 1'500'000, 'b');

    scan = dup.scanDuplicates();
    // A second caller waits for the same scan.
    const auto second = dup.scanDuplicates();
    dup.cancelDuplicates();
    await(scan);
    await(second);
    EXPECT_EQ(dup.duplicateGroups(), shown);
    EXPECT_EQ(dup.selectedDuplicates(), PathSet{kept});
    EXPECT_EQ(dup.duplicatesPhase(), QStringLiteral("done"));
    const std::string log = dup.duplicatesRun().log.text();
    // Searched as one string, so no other transition may come between these. The second start is
    // ignored, and so is a second finish that arrives when the first has already ended the run.
    EXPECT_NE(log.find("duplicates: done --start--> working [beginScan]\n"
                       "duplicates: working --start--> working [ignored: scan already running]\n"
                       "duplicates: working --requestCancel--> working [signalCancel]\n"
                       "duplicates: working --finished--> done [restorePrevious, showCancelledNotice]\n"
                       "duplicates: done --finished--> done [ignored: no scan running]"),
              std::string::npos)
        << log;

    // A cancel with no scan running is harmless: it leaves the phase at done and is only noted in
    // the log.
    dup.cancelDuplicates();
    EXPECT_EQ(dup.duplicatesRun().lastTransition(), "duplicates: done --requestCancel--> done [ignored: no scan to cancel]");
}

// Similar photos need not be equal files: a picture and its half-size version belong together,
// while a scene from another seed stays out.
TEST_F(DuplicatesModelTest, SimilarPhotosAreGroupedAndTheTickedOnesLeaveThePicturesFolder) {
    const auto model = makeModel();
    DuplicatesModel& dup = *model->duplicates();
    const QImage trip = scene(7);
    picture("trip.png", trip);
    // 320 x 240 to 160 x 120 halves both sides, so ignoring the aspect ratio distorts nothing.
    picture("trip small.png", trip.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    picture("garden.png", scene(99));

    await(dup.scanPhotos());
    EXPECT_EQ(dup.photosPhase(), QStringLiteral("done"));
    EXPECT_DOUBLE_EQ(dup.photosProgress(), 1.0);
    ASSERT_EQ(dup.photoGroups().size(), 1U);
    const auto& photos = dup.photoGroups()[0].photos;
    ASSERT_EQ(photos.size(), 2U);
    // The photo at index 0 is the one that stays; the default tick falls on the other.
    EXPECT_EQ(dup.selectedPhotos(), PathSet{photos[1].path});
    EXPECT_EQ(dup.selectedPhotoBytes(), photos[1].size);
    const std::string gone = home / ("Pictures/" + photos[1].path.substr(std::string("photos://").size()));
    // Path and size are taken before the removal, because the scan after it leaves no photo group
    // to read them from.
    const std::int64_t freed = photos[1].size.bytes;

    await(dup.removeSelectedPhotos());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files" / fs::path(gone).filename()));
    // One line for the one removal, with its counts.
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "photos");
    EXPECT_EQ(entries[0].removedItems, 1);
    // Photos go to the Trash, which frees nothing yet.
    EXPECT_EQ(entries[0].freedBytes, 0);
    EXPECT_EQ(entries[0].trashedBytes, freed);
    EXPECT_TRUE(dup.photoGroups().empty());
}

// Runs the same removal request in two modes that must not touch a file. They differ in what is
// recorded: a dry run logs what it would have moved, inert mode logs nothing.
TEST_F(DuplicatesModelTest, PhotosStayInDryRunAndInertMode) {
    struct Case {
        const char* name;
        bool dryRun;
        QStringList arguments;
        std::size_t entries; // a dry run's report of the photo it would move; inert mode lists none
    };
    const Case cases[] = {{"dry run", true, {}, 1}, {"inert", false, {QStringLiteral("-snapshot")}, 0}};
    const QImage trip = scene(3);
    const std::string first = picture("a.png", trip);
    const std::string second = picture("b.png", trip.scaled(200, 150));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->setValue(QStringLiteral("dryRun"), c.dryRun);
        const auto model = makeModel(c.arguments);
        DuplicatesModel& dup = *model->duplicates();
        // Ticked before the scan on purpose: in inert mode no scan brings any groups, and the
        // removal is still asked for with paths ticked.
        dup.setSelectedPhotos({"photos://a.png", "photos://b.png"});
        await(dup.scanPhotos());
        if (c.arguments.isEmpty()) EXPECT_EQ(dup.photoGroups().size(), 1U);
        else EXPECT_EQ(dup.photosPhase(), QStringLiteral("idle"));
        await(dup.removeSelectedPhotos());
        EXPECT_TRUE(fs::exists(first));
        EXPECT_TRUE(fs::exists(second));
        const auto entries = model->activityLog().entries();
        ASSERT_EQ(entries.size(), c.entries);
        if (!entries.empty()) {
            EXPECT_TRUE(entries[0].dryRun);
            // One of the two similar photos would stay, so the report counts one.
            EXPECT_EQ(entries[0].removedItems, 1);
            EXPECT_GT(entries[0].trashedBytes, 0);
        }
        // The inert case, which comes second, expects no entries at all. The dry run's line must
        // not be left in the log file for it to find.
        fs::remove(model->activityLog().file);
    }
}

// No picture is written here, so the test never creates the folder it asks to have scanned.
TEST_F(DuplicatesModelTest, AnUnreadablePicturesFolderRaisesTheAlertAndScansNothing) {
    const auto model = makeModel();
    DuplicatesModel& dup = *model->duplicates();
    await(dup.scanPhotos());
    EXPECT_EQ(dup.photosPhase(), QStringLiteral("idle"));
    // The refusal comes before any transition, so the run's log stays empty and the phase never
    // leaves idle.
    EXPECT_TRUE(dup.photosRun().log.text().empty());
    EXPECT_EQ(model->errorText(), model->t().string(QStringLiteral("dup.photosDenied")));
}

// The copy that stays must still be the file the scan saw, or removing the others could lose the
// last good one. The state is checked at removal, group by group, so one changed keeper does not
// hold up the rest.
TEST_F(DuplicatesModelTest, AGroupWhoseKeptCopyChangedKeepsItsTickedCopies) {
    struct Case {
        const char* name;
        // Called between the scan and the removal, with the path of the copy that is to stay.
        std::function<void(const std::string& kept)> change;
        bool trashed;
    };
    const Case cases[] = {
        {"intact", [](const std::string&) {}, true},
        {"deleted", [](const std::string& kept) { fs::remove(kept); }, false},
        {"edited", [](const std::string& kept) { fs::resize_file(kept, 2'500'000); }, false},
        {"touched",
         [](const std::string& kept) {
             // Content and size stay the same. A modification time one hour earlier is already
             // enough to hold the group back.
             fs::last_write_time(kept, fs::last_write_time(kept) - std::chrono::hours(1));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one home, and where the removal is refused the ticked copy remains.
        // Without this clearing it would be there in the next case.
        fs::remove_all(home.path() / "Documents");
        fs::remove_all(home.path() / "Downloads");
        const auto model = makeModel();
        DuplicatesModel& dup = *model->duplicates();
        const std::string kept = copy("Documents/a.bin", 2'000'000, 'a');
        const std::string other = copy("Downloads/a.bin", 2'000'000, 'a');
        // A second group whose keeper is never changed, to show that its copy goes in all four
        // cases.
        const std::string film = copy("Documents/b.bin", 1'500'000, 'b');
        const std::string filmCopy = copy("Downloads/b.bin", 1'500'000, 'b');
        await(dup.scanDuplicates());
        ASSERT_EQ(dup.duplicateGroups().size(), 2U);
        c.change(kept);

        await(dup.removeSelectedDuplicates());
        EXPECT_EQ(fs::exists(other), !c.trashed);
        // The other group goes either way.
        EXPECT_TRUE(fs::exists(film));
        EXPECT_FALSE(fs::exists(filmCopy));
        ASSERT_TRUE(model->lastCleanup().has_value());
        // With the keeper intact, other and filmCopy both go; otherwise only filmCopy does.
        EXPECT_EQ(model->lastCleanup()->removedItems, c.trashed ? 2 : 1);
        if (c.trashed) {
            EXPECT_TRUE(model->lastCleanup()->skipped.empty());
            EXPECT_FALSE(model->hasError());
        } else {
            // The skip names the ticked copy that was left in place, not the keeper whose change
            // caused it.
            EXPECT_EQ(model->lastCleanup()->skipped,
                      (std::vector<CleanupResult::Skip>{{other, DuplicateRemovalPlan::keptCopyChanged}}));
            EXPECT_EQ(model->errorText(), model->t().string(QStringLiteral("dup.keptChanged")));
        }
    }
}

// A removal that fails in part must still log the photo that did move, with its own size, and
// report the failure next to it.
TEST_F(DuplicatesModelTest, PhotosThatReachedTheTrashAreLoggedWhenAnotherFails) {
    const auto model = makeModel();
    DuplicatesModel& dup = *model->duplicates();
    const QImage trip = scene(11);
    picture("trip.png", trip);
    picture("album/trip copy.png", trip);
    picture("trip small.png", trip.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    await(dup.scanPhotos());
    ASSERT_EQ(dup.photoGroups().size(), 1U);
    const auto photos = dup.photoGroups()[0].photos;
    ASSERT_EQ(photos.size(), 3U);
    // Kept: one outside the album; ticked: the other two.
    PathSet ticked;
    std::string keptPath;
    std::string goingPath;
    std::int64_t goingSize = 0;
    // The order within the group is not assumed. The first photo outside the album is kept,
    // whichever it is, which leaves one ticked outside the album and one inside.
    for (const SimilarPhoto& photo : photos) {
        const bool inAlbum = photo.path.find("album/") != std::string::npos;
        if (!inAlbum && keptPath.empty()) {
            keptPath = photo.path;
            continue;
        }
        ticked.insert(photo.path);
        if (!inAlbum) {
            goingPath = home / ("Pictures/" + photo.path.substr(std::string("photos://").size()));
            goingSize = photo.size.bytes;
        }
    }
    dup.setSelectedPhotos(ticked);
    // The album becomes a link to where its pictures now are: the path checks refuse what lies behind it.
    fs::rename(home / "Pictures/album", home / "Pictures/real");
    // The old path still leads to the picture through the link, so a plain check that the file
    // exists would let it pass.
    fs::create_directory_symlink(home / "Pictures/real", home / "Pictures/album");

    await(dup.removeSelectedPhotos());
    EXPECT_FALSE(fs::exists(goingPath));
    EXPECT_TRUE(fs::exists(home / "Pictures/real/trip copy.png"));
    EXPECT_EQ(model->errorText(), model->t().string(QStringLiteral("dup.photosTrashFailed")));
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "photos");
    EXPECT_EQ(entries[0].removedItems, 1);
    EXPECT_EQ(entries[0].trashedBytes, goingSize);
    // Of two ticked photos one is moved and one refused, and the single entry holds both counts.
    EXPECT_EQ(entries[0].skippedItems, 1);
}

} // namespace
} // namespace sorvane
