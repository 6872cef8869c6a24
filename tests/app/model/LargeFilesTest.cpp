/*
 * Scans, trashes and moves large files through an AppModel, using real files in a temporary home.
 * A test fills the list by a scan or by setLargeFiles, ticks paths, starts an operation and waits
 * for its future before it looks at the disk, the list, the ticks, the notice and the activity
 * log. Trash and move work on the ticks present at the call, so several tests change the ticks
 * between the call and the wait. Ticks are paths, kept apart from the list entries.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "app/model/TextFormatting.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::readFile;
using testing::SignalCount;
using testing::TempDir;
using testing::waitUntil;
namespace fs = std::filesystem;
using PathSet = LargeFileRules::PathSet;

class LargeFilesTest : public AppModelTest {
protected:
    // Creates the file and returns a matching list entry without a scan. The kind is fixed and not
    // derived from the name, so "old.zip" is also listed as other.
    LargeFile listed(const std::string& relative, std::size_t size = 16) {
        return LargeFile{home.file(relative, size), ByteCount{static_cast<std::int64_t>(size)}, std::nullopt,
                         LargeFile::Kind::other};
    }
    // Keeps the order of the list, so comparing the result also checks the sorting.
    static std::vector<std::string> pathsOf(const std::vector<LargeFile>& files) {
        std::vector<std::string> paths;
        for (const LargeFile& file : files) paths.push_back(file.path);
        return paths;
    }
    // Returns void because ASSERT_TRUE needs it; a timeout ends this function but not the calling
    // test.
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
};

TEST_F(LargeFilesTest, AFinishedScanReplacesTheListAndClearsTheTicksEvenWhenNothingChanged) {
    const auto model = makeModel();
    const std::string big = home.file("Videos/holiday.mkv", 200'000);
    const std::string bigger = home.file("disk.iso", 300'000);
    home.file("notes.txt", 1'000);
    home.file("Library/cache.bin", 400'000); // never entered
    // With this limit notes.txt (1,000) is too small. The file under Library (400,000) is large
    // enough, so its absence shows that the folder was skipped.
    model->setLargeFileMinimum(100'000);

    await(model->scanLargeFiles());
    // Largest first: 300,000 before 200,000.
    EXPECT_EQ(pathsOf(model->largeFiles()), (std::vector<std::string>{bigger, big}));
    EXPECT_EQ(model->largeFiles()[0].kind, LargeFile::Kind::diskImage);

    model->setSelectedLargeFiles({big});
    // Attached after the first scan, so it counts only what the second one sends.
    SignalCount listChanged(model.get(), &AppModel::largeFilesChanged);
    await(model->scanLargeFiles());
    EXPECT_EQ(pathsOf(model->largeFiles()), (std::vector<std::string>{bigger, big}));
    // An equal result sends no list signal, yet the ticks are cleared. Clearing them must
    // therefore not depend on that signal.
    EXPECT_EQ(listChanged.count(), 0);
    EXPECT_TRUE(model->selectedLargeFiles().empty());
    EXPECT_EQ(model->largeFilesRun().state.phase, ScanPhase::done);
}

// Both futures finish, but only one scan runs. The second start is ignored in the working phase,
// and of the two finished events the first commits the result while the second finds the phase
// already done.
TEST_F(LargeFilesTest, ASecondScanCallWaitsForTheRunningScan) {
    const auto model = makeModel();
    home.file("disk.iso", 300'000);
    model->setLargeFileMinimum(100'000);
    const auto first = model->scanLargeFiles();
    const auto second = model->scanLargeFiles();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(model->largeFiles().size(), 1U);
    const std::string log = model->largeFilesRun().log.text();
    EXPECT_EQ(log, "bigFiles: idle --start--> working [beginScan]\n"
                   "bigFiles: working --start--> working [ignored: scan already running]\n"
                   "bigFiles: working --finished--> done [commitResult]\n"
                   "bigFiles: done --finished--> done [ignored: no scan running]");
}

TEST_F(LargeFilesTest, ACancelledScanRestoresTheListAndTheTicksAndShowsTheNotice) {
    const auto model = makeModel();
    home.file("disk.iso", 300'000);
    model->setLargeFileMinimum(100'000);
    // This entry is 16 bytes, far below the limit, while disk.iso is above it. A scan that
    // committed its result would thus replace the list visibly.
    const std::vector<LargeFile> before{listed("old.zip")};
    model->setLargeFiles(before);
    model->setSelectedLargeFiles({before[0].path});

    const auto scan = model->scanLargeFiles();
    // Cancelled before the test waits for anything, so the scan's outcome has not been taken over
    // yet.
    model->cancelLargeFiles();
    await(scan);
    EXPECT_EQ(model->largeFiles(), before);
    EXPECT_EQ(model->selectedLargeFiles(), PathSet{before[0].path});
    EXPECT_TRUE(model->largeFilesCancelled()->visible());
}

TEST_F(LargeFilesTest, TrashActsOnTheFilesTickedWhenItStarted) {
    const auto model = makeModel();
    const LargeFile a = listed("a.bin");
    const LargeFile b = listed("b.bin");
    const LargeFile c = listed("c.bin");
    LargeFile gone = listed("gone.bin");
    fs::remove(gone.path); // its Trash step is skipped
    model->setLargeFiles({a, b, c, gone});
    model->setSelectedLargeFiles({a.path, gone.path});
    // Set to false first, so that the true expected at the end can only come from this run.
    model->setLastCleanupUsedTrash(false);

    const auto trash = model->trashSelectedLargeFiles();
    // Ticked while the clean-up runs: neither trashed nor taken off the list.
    model->setSelectedLargeFiles({a.path, gone.path, b.path});
    await(trash);
    EXPECT_FALSE(fs::exists(a.path));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/a.bin"));
    EXPECT_TRUE(fs::exists(b.path));
    // Only the file that was really trashed leaves the list. The skipped one stays although it no
    // longer exists on disk.
    EXPECT_EQ(model->largeFiles(), (std::vector<LargeFile>{b, c, gone}));
    // The ticks of the run are dropped, including that of the skipped file; the tick added
    // meanwhile survives.
    EXPECT_EQ(model->selectedLargeFiles(), PathSet{b.path});
    ASSERT_TRUE(model->lastCleanup().has_value());
    // Two files were ticked at the start: a.bin counts as removed and gone.bin as skipped.
    EXPECT_EQ(model->lastCleanup()->removedItems, 1);
    EXPECT_EQ(model->lastCleanup()->skipped.size(), 1U);
    EXPECT_TRUE(model->lastCleanupUsedTrash());
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "large-files");
}

TEST_F(LargeFilesTest, MoveCopiesTheFilesTickedWhenItStartedAndTrashesTheirSources) {
    const auto model = makeModel();
    TempDir elsewhere;
    const LargeFile a = listed("a.bin", 4096);
    const LargeFile b = listed("b.bin");
    model->setLargeFiles({a, b});
    model->setSelectedLargeFiles({a.path});

    const auto move = model->moveSelectedLargeFiles(QString::fromStdString(elsewhere.str()));
    // The flag is already set when the call returns, before the test waits.
    EXPECT_TRUE(model->isMovingLargeFiles());
    model->setSelectedLargeFiles({a.path, b.path});
    await(move);
    EXPECT_EQ(readFile(elsewhere / "a.bin"), std::string(4096, 'x'));
    EXPECT_FALSE(fs::exists(elsewhere / "b.bin"));
    EXPECT_FALSE(fs::exists(a.path));
    // The source goes to the Trash after the copy and is not deleted outright.
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/a.bin"));
    EXPECT_EQ(model->largeFiles(), (std::vector<LargeFile>{b}));
    EXPECT_EQ(model->selectedLargeFiles(), PathSet{b.path});
    EXPECT_EQ(model->largeFilesMoveNotice(), QStringLiteral("Moved ") + formatFileBytes(model->t(), 4096));
    EXPECT_TRUE(model->largeFilesMoved()->visible());
    EXPECT_FALSE(model->isMovingLargeFiles());
    EXPECT_EQ(model->activityLog().entries().at(0).removedItems, 1);
}

TEST_F(LargeFilesTest, AMoveThatSkipsEveryFileKeepsTheListAndSaysWhy) {
    const auto model = makeModel();
    const LargeFile a = listed("a.bin");
    const LargeFile b = listed("b.bin");
    model->setLargeFiles({a, b});
    model->setSelectedLargeFiles({a.path, b.path});
    // A regular file in place of the destination folder, which makes every move in the run fail
    // for the same reason.
    const std::string notAFolder = home.write("target.txt", "x");

    await(model->moveSelectedLargeFiles(QString::fromStdString(notAFolder)));
    EXPECT_EQ(model->largeFiles(), (std::vector<LargeFile>{a, b}));
    // The run did take place, so its ticks are used up even though no file left the list.
    EXPECT_TRUE(model->selectedLargeFiles().empty());
    EXPECT_TRUE(fs::exists(a.path));
    EXPECT_EQ(model->largeFilesMoveNotice(),
              QStringLiteral("Moved %1 · 2 files not moved: the destination can't be used")
                  .arg(formatFileBytes(model->t(), 0)));
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "large-files");
    // A run that moved nothing is still logged, with a count of 0.
    EXPECT_EQ(entries[0].removedItems, 0);
}

// These cases stop before a run begins. Unlike a run that skips every file, they keep the ticks
// and write no log entry.
TEST_F(LargeFilesTest, AMoveThatCannotRunChangesNothing) {
    struct Case {
        const char* name;
        bool dryRun;
        QStringList arguments;
        bool tick;
        // Left empty where no notice is due; a null QString compares equal to an empty one.
        QString notice;
    };
    const QString dryRunNotice = QStringLiteral("Nothing was moved: dry run is on.");
    const Case cases[] = {
        {"dry run", true, {}, true, dryRunNotice},
        {"inert", false, {QStringLiteral("-snapshot")}, true,
         QStringLiteral("Nothing was moved: this session changes nothing on disk.")},
        {"nothing ticked", false, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir elsewhere;
        // Written in every row and before the model is built, because the settings outlive the
        // model and the first row's true would otherwise carry over.
        settings->setValue(QStringLiteral("dryRun"), c.dryRun);
        const auto model = makeModel(c.arguments);
        const LargeFile a = listed("a.bin");
        model->setLargeFiles({a});
        if (c.tick) model->setSelectedLargeFiles({a.path});

        // Nothing to wait for.
        EXPECT_TRUE(model->moveSelectedLargeFiles(QString::fromStdString(elsewhere.str())).isFinished());
        EXPECT_FALSE(fs::exists(elsewhere / "a.bin"));
        EXPECT_TRUE(fs::exists(a.path));
        EXPECT_EQ(model->largeFiles(), (std::vector<LargeFile>{a}));
        EXPECT_EQ(model->selectedLargeFiles().size(), c.tick ? 1U : 0U);
        EXPECT_EQ(model->largeFilesMoveNotice(), c.notice);
        EXPECT_EQ(model->largeFilesMoved()->visible(), !c.notice.isEmpty());
        EXPECT_FALSE(model->isMovingLargeFiles());
        EXPECT_TRUE(model->activityLog().entries().empty());
    }
}

TEST_F(LargeFilesTest, MoveNoticeNamesEachReasonOnceInTheOrderMet) {
    const auto model = makeModel();
    using Record = MoveResult::Record;
    const Record moved{"/h/a", MoveOutcome::moved("/d/a")};
    const Record noSpace{"/h/b", MoveOutcome::skipped(MoveSkipReason::noSpace)};
    const Record mismatch{"/h/c", MoveOutcome::failed("size mismatch")};
    const Record cancelled{"/h/d", MoveOutcome::skipped(MoveSkipReason::cancelled)};
    // The byte total is passed in separately from the records, so the first part is the same in
    // all cases.
    const QString movedPart = QStringLiteral("Moved ") + formatFileBytes(model->t(), 2'500'000);
    struct Case {
        std::vector<Record> records;
        QString notice;
    };
    // The last case has four records that were not moved but names three reasons: the second
    // noSpace raises the count without being named again. Cancelled files count as not moved too.
    const Case cases[] = {
        {{moved}, movedPart},
        {{moved, noSpace}, movedPart + QStringLiteral(" · 1 file not moved: not enough space")},
        {{noSpace, mismatch, moved, noSpace, cancelled},
         movedPart +
             QStringLiteral(
                 " · 4 files not moved: not enough space, the copy didn't match the original, Cancelled")},
    };
    for (const Case& c : cases) EXPECT_EQ(model->moveNoticeText(c.records, 2'500'000), c.notice);
}

} // namespace
} // namespace sorvane
