#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cleanup/FileMover.hpp"
#include "cleanup/RealFileCopier.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

// 2^50 bytes, so that free space never decides the outcome unless a test lowers it.
constexpr std::int64_t kPlenty = std::int64_t{1} << 50;

// Writes a short file: the mover must find the copy's size wrong.
class TruncatingCopier final : public FileCopier {
public:
    std::expected<void, Error> copy(const std::string&, const std::string& destination,
                                    const std::function<bool()>&) const override {
        // Reports success after writing one byte, so for a 10-byte source nothing but a later size
        // comparison can catch it.
        std::ofstream(destination) << "x";
        return {};
    }
};

// Fails before creating anything, which leaves the destination name free for a following attempt.
class FailingCopier final : public FileCopier {
public:
    std::expected<void, Error> copy(const std::string&, const std::string&,
                                    const std::function<bool()>&) const override {
        return std::unexpected(Error{false, EIO});
    }
};

// The order of members matters: root must be built before home and dest, which create their
// folders through it.
struct MoverFixture : ::testing::Test {
    TempDir root;
    std::string home = root.dir("home");
    std::string dest = root.dir("dest");
    std::int64_t free = kPlenty;

    // The lambda reads free at the time of the call, so a test can change it between moves. It
    // captures this, so a mover must not outlive the fixture.
    FileMover mover(std::shared_ptr<const FileCopier> copier = std::make_shared<RealFileCopier>()) {
        return FileMover{home, std::make_shared<RealFileSystem>(), std::move(copier),
                         [this](const std::string&) -> std::optional<std::int64_t> { return free; }};
    }
    // The default of 10 bytes matches the size that moveOne states in its request.
    std::string source(const std::string& relative, std::size_t size = 10) {
        return root.file("home/" + relative, size);
    }
    // Builds a new mover for each call, so no state carries over except the files on disk and
    // free.
    MoveOutcome moveOne(const std::string& path, const std::string& destination) {
        const auto result = mover().move({{path, 10}}, destination, [] { return false; });
        return result.records.at(0).outcome;
    }
};

TEST_F(MoverFixture, CopiesKeepsTimesAndModeAndLeavesTheSourceAlone) {
    const auto film = root.write("home/big/film.mov", "moving picture");
    ::chmod(film.c_str(), 0640);
    // The first entry is the access time and the second the modification time. They differ so that
    // copying the wrong one would be noticed.
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'200'000'000, 0}};
    ::utimensat(AT_FDCWD, film.c_str(), times, 0);

    const auto result = mover().move({{film, 14}}, dest, [] { return false; });

    const auto copy = dest + "/film.mov";
    // One record, 14 bytes moved (the length of "moving picture"), and the source listed as safe
    // to trash.
    EXPECT_EQ(result, (MoveResult{{{film, MoveOutcome::moved(copy)}}, 14, {film}}));
    EXPECT_EQ(readFile(copy), "moving picture");
    EXPECT_EQ(readFile(film), "moving picture");
    struct stat copied {};
    ASSERT_EQ(::stat(copy.c_str(), &copied), 0);
    // The mask removes the file-type bits that st_mode also holds, leaving just the permissions.
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1'200'000'000);
}

TEST_F(MoverFixture, EachCheckSkipsInItsTurn) {
    const auto file = source("big/a.bin");
    const auto folder = root.dir("home/big/folder");
    const auto outside = root.file("elsewhere/b.bin", 10);
    fs::create_symlink(file, home + "/big/link.bin");
    // The link leads to a perfectly good folder, so a refusal can only be due to the link itself.
    fs::create_directory_symlink(dest, root / "dest-link");
    const auto plainFile = root.file("plain.txt", 1);
    struct Case {
        std::string name;
        std::string path;
        std::string destination;
        MoveSkipReason expected;
    };
    // Some rows break more than one rule, and the expected reason then fixes the order of the
    // checks. A folder moved into its own subfolder is not a regular file either, yet
    // destinationInsideSource must be the reason given.
    const std::vector<Case> cases = {
        {"missing destination", file, root / "nowhere", MoveSkipReason::badDestination},
        {"destination is a file", file, plainFile, MoveSkipReason::badDestination},
        {"relative destination", file, "dest", MoveSkipReason::badDestination},
        {"destination is a link to a folder", file, root / "dest-link", MoveSkipReason::badDestination},
        // A bad destination wins over every fault of the source.
        {"bad destination before source", "relative/item", root / "nowhere", MoveSkipReason::badDestination},
        {"relative source", "big/a.bin", dest, MoveSkipReason::rejectedByValidator},
        {"already in the folder", file, home + "/big", MoveSkipReason::sameFolder},
        {"destination inside source", folder, folder + "/inner", MoveSkipReason::destinationInsideSource},
        {"folder", folder, dest, MoveSkipReason::notRegularFile},
        {"symbolic link", home + "/big/link.bin", dest, MoveSkipReason::notRegularFile},
        {"missing source", home + "/big/gone.bin", dest, MoveSkipReason::notRegularFile},
        {"outside the home", outside, dest, MoveSkipReason::rejectedByValidator},
        {"the home itself", file, home, MoveSkipReason::deniedDestination},
        {"Documents", file, root.dir("home/Documents"), MoveSkipReason::deniedDestination},
        {"a protected package", file, root.dir("home/x/Lib.photoslibrary/in"),
         MoveSkipReason::deniedDestination},
    };
    // The inner folder has to exist before the loop, or its row would stop at badDestination.
    root.dir("home/big/folder/inner");
    for (const auto& c : cases) {
        EXPECT_EQ(moveOne(c.path, c.destination), MoveOutcome::skipped(c.expected)) << c.name;
    }
    // A default-built iterator is the end iterator, so equality means the folder is empty.
    EXPECT_EQ(fs::directory_iterator(dest), fs::directory_iterator()) << "nothing was copied";
}

// Documents itself is refused as a destination, but that refusal must not spread to the folders
// below it.
TEST_F(MoverFixture, AFolderInsideDocumentsTakesFiles) {
    const auto file = source("big/a.bin");
    const auto folder = root.dir("home/Documents/Archive");
    EXPECT_EQ(moveOne(file, folder), MoveOutcome::moved(folder + "/a.bin"));
}

TEST_F(MoverFixture, NeedsTheFileSizePlusAMarginOfFreeSpace) {
    const auto file = source("big/a.bin");
    // One byte short of the limit: 10 bytes plus the margin is just enough, and one less is
    // refused. The refused attempt creates nothing, so the second one still gets the plain name.
    free = 10 + kMoveSpaceMargin - 1;
    EXPECT_EQ(moveOne(file, dest), MoveOutcome::skipped(MoveSkipReason::noSpace));
    free = 10 + kMoveSpaceMargin;
    EXPECT_EQ(moveOne(file, dest), MoveOutcome::moved(dest + "/a.bin"));
}

TEST(MoveCandidateName, NumbersBeforeTheExtension) {
    // Number 1 stands for the unchanged name, so numbering starts to show at 2.
    EXPECT_EQ(moveCandidateName("film.mov", 1), "film.mov");
    EXPECT_EQ(moveCandidateName("film.mov", 2), "film 2.mov");
    // Only the part after the last dot counts as the extension.
    EXPECT_EQ(moveCandidateName("film.tar.gz", 100), "film.tar 100.gz");
    EXPECT_EQ(moveCandidateName("notes", 3), "notes 3");
    // A trailing dot has no extension after it, so the number goes at the very end.
    EXPECT_EQ(moveCandidateName("notes.", 2), "notes. 2");
}

TEST_F(MoverFixture, TakesTheFirstFreeNameAndGivesUpAfterAHundred) {
    const auto clip = source("big/clip.mov");
    // Candidates 1 and 2 are taken, which makes "clip 3.mov" the first free one.
    root.file("dest/clip.mov", 1);
    root.file("dest/clip 2.mov", 1);
    EXPECT_EQ(moveOne(clip, dest), MoveOutcome::moved(dest + "/clip 3.mov"));
    EXPECT_EQ(readFile(dest + "/clip.mov"), "x") << "an existing file is never written over";

    const auto notes = source("big/notes");
    root.file("dest/notes", 1);
    EXPECT_EQ(moveOne(notes, dest), MoveOutcome::moved(dest + "/notes 2"));

    const auto full = source("big/full.iso");
    // The bound is inclusive, so every candidate is occupied. Leaving one out would let the move
    // succeed under that name.
    for (int number = 1; number <= kMoveNameCandidates; ++number)
        root.file("dest/" + moveCandidateName("full.iso", number), 1);
    EXPECT_EQ(moveOne(full, dest), MoveOutcome::failed("no free name"));
}

TEST_F(MoverFixture, CopyFailuresAreReportedAndNeverSafeToTrash) {
    const auto file = source("big/a.bin");
    const auto failed =
        mover(std::make_shared<FailingCopier>()).move({{file, 10}}, dest, [] { return false; });
    // A failed file adds no bytes and stays out of safeToTrash, so a caller following that list
    // keeps the only good copy.
    EXPECT_EQ(failed, (MoveResult{{{file, MoveOutcome::failed("copy failed")}}, 0, {}}));

    const auto short_ =
        mover(std::make_shared<TruncatingCopier>()).move({{file, 10}}, dest, [] { return false; });
    EXPECT_EQ(short_, (MoveResult{{{file, MoveOutcome::failed("size mismatch")}}, 0, {}}));
    EXPECT_TRUE(fs::exists(dest + "/a.bin")) << "a copy that failed its check stays where it is";
}

TEST_F(MoverFixture, CancelSkipsTheRestAndKeepsEarlierRecords) {
    const auto first = source("big/1.bin");
    const auto second = source("big/2.bin");
    const auto third = source("big/3.bin");
    // Three questions are answered with false and all later ones with true. As the counter only
    // grows, the cancel stays in force for the third file too.
    int asked = 0;
    // The first file asks once before it starts and once per chunk; cancel once it is done.
    const auto result =
        mover().move({{first, 10}, {second, 10}, {third, 10}}, dest, [&] { return ++asked > 3; });
    // Files that were never started still get a record, so records line up with the requests.
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.records[0].outcome, MoveOutcome::moved(dest + "/1.bin"));
    EXPECT_EQ(result.records[1].outcome, MoveOutcome::skipped(MoveSkipReason::cancelled));
    EXPECT_EQ(result.records[2].outcome, MoveOutcome::skipped(MoveSkipReason::cancelled));
    EXPECT_EQ(result.safeToTrash, std::vector<std::string>{first});
    EXPECT_EQ(result.movedBytes, 10);
}

TEST_F(MoverFixture, CancelInsideAFileLeavesNoPartialCopy) {
    const auto big = source("big/big.bin", 64 * 1024);
    int chunks = 0;
    // With pieces of 4096 bytes, the 64 KiB file needs sixteen. The fifth question cancels, which
    // falls well inside the copy, neither before it starts nor after it ends.
    const FileMover chunked{home, std::make_shared<RealFileSystem>(), std::make_shared<RealFileCopier>(4096),
                            [](const std::string&) -> std::optional<std::int64_t> { return kPlenty; }};
    const auto result = chunked.move({{big, 64 * 1024}}, dest, [&] { return ++chunks > 4; });
    EXPECT_EQ(result.records.at(0).outcome, MoveOutcome::skipped(MoveSkipReason::cancelled));
    // The bytes already written must be removed along with their file, and the source keeps its
    // full size.
    EXPECT_EQ(fs::directory_iterator(dest), fs::directory_iterator());
    EXPECT_EQ(fs::file_size(big), 64u * 1024);
}

TEST(RealFileCopier, NeverWritesOverAFileThatAppearedAndCopiesEmptyFiles) {
    TempDir root;
    const auto source = root.write("a", "new");
    const auto taken = root.write("b", "old");
    const RealFileCopier copier;
    // The copier itself must refuse an existing target. A name found free by the mover could be
    // taken by another process before the copy begins.
    const auto result = copier.copy(source, taken, [] { return false; });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().errorNumber, EEXIST);
    EXPECT_EQ(readFile(taken), "old");

    const auto empty = root.file("empty");
    // An empty source yields no data to write, yet the target file must still be created.
    ASSERT_TRUE(copier.copy(empty, root / "empty copy", [] { return false; }));
    EXPECT_EQ(fs::file_size(root / "empty copy"), 0u);
}

} // namespace
} // namespace sorvane
