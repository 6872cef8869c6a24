/*
 * Checks file status, directory listing, Unicode text helpers and disk usage measurement against
 * real files in a TempDir. Expected sizes are taken from the kernel through blocksOf(), because
 * the blocks a file occupies depend on the file system and cannot be written down as constants.
 * The permission tests run their calls through runAsNobody(), since root is not held back by mode
 * bits. Results from there come back as a single number.
 */
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "core/FileSystem.hpp"
#include "core/SizeCalculator.hpp"
#include "core/Unicode.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Uses lstat, so a link gives its own blocks and not those of its target. On Linux st_blocks
// counts units of 512 bytes whatever the file system's block size is. If the call fails, the test
// is marked failed and the zeroed struct gives 0.
std::int64_t blocksOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

TEST(RealFileSystem, StatsWithoutFollowingTheFinalLink) {
    TempDir tmp;
    const auto target = tmp.file("data.bin", 10'000);
    fs::create_symlink(target, tmp / "link");
    RealFileSystem files;

    const auto file = files.stat(target);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->kind, FileKind::file);
    EXPECT_EQ(file->logicalSize, 10'000);
    EXPECT_EQ(file->allocatedSize, blocksOf(target));
    EXPECT_EQ(file->linkCount, 1U);

    const auto link = files.stat(tmp / "link");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, FileKind::symlink);
    // The size of a link is the length of the path text stored in it.
    EXPECT_EQ(link->logicalSize, static_cast<std::int64_t>(target.size()));

    EXPECT_EQ(files.stat(tmp.str())->kind, FileKind::directory);
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(files.stat(tmp / "fifo")->kind, FileKind::other);
}

TEST(RealFileSystem, MapsErrnoToErrorsCarryingTheCallersPath) {
    TempDir tmp;
    const auto file = tmp.file("plain");
    RealFileSystem files;
    // The detour through ".." shows that the error carries the path just as the caller wrote it,
    // not a tidied form.
    const std::string missing = tmp / "missing/../missing";
    EXPECT_EQ(files.stat(missing).error(),
              (FileSystemError{FileSystemError::Kind::notFound, missing, ENOENT}));
    EXPECT_EQ(files.stat(file + "/below").error().kind, FileSystemError::Kind::notADirectory);
    // 300 bytes exceed the 255 that common Linux file systems allow for one name. Such an error
    // has no kind of its own, so errorNumber is what tells it apart.
    const std::string longName = tmp / std::string(300, 'n');
    const auto tooLong = files.stat(longName).error();
    EXPECT_EQ(tooLong.kind, FileSystemError::Kind::other);
    EXPECT_EQ(tooLong.errorNumber, ENAMETOOLONG);
    EXPECT_EQ(files.listDirectory(file).error().kind, FileSystemError::Kind::notADirectory);
    EXPECT_EQ(FileSystemError::fromErrno(EACCES, "p").kind, FileSystemError::Kind::permissionDenied);
    EXPECT_EQ(FileSystemError::fromErrno(EPERM, "p").kind, FileSystemError::Kind::permissionDenied);
}

TEST(RealFileSystem, ModificationTimeIsTheLaterOfContentAndStatusChange) {
    TempDir tmp;
    const auto file = tmp.file("old");
    const utimbuf old{1'000'000, 1'000'000};
    ASSERT_EQ(::utime(file.c_str(), &old), 0); // sets mtime, while ctime becomes now
    const auto stat = RealFileSystem{}.stat(file);
    ASSERT_TRUE(stat);
    // With mtime set back to 1,000,000, a later value can only come from ctime, which utime()
    // cannot set back.
    EXPECT_GT(stat->modificationTime, 1'000'000);
}

TEST(RealFileSystem, ListsNamesInTextOrderKeepingRawBytes) {
    TempDir tmp;
    for (const char* name : {"b", "B", "a", ".hidden"}) tmp.file(name);
    // These two bytes are never valid in UTF-8, yet Linux accepts them in a file name.
    const std::string invalid = "bad\xff\xfename";
    tmp.file(invalid);
    const auto names = RealFileSystem{}.listDirectory(tmp.str());
    ASSERT_TRUE(names);
    // The order follows code values, not a locale: "." is 0x2E, "B" 0x42 and "a" 0x61. The entries
    // "." and ".." are left out.
    EXPECT_EQ(*names, (std::vector<std::string>{".hidden", "B", "a", "b", invalid}));
    // The raw name finds the file again; the repaired text is only for display.
    EXPECT_TRUE(RealFileSystem{}.stat(tmp / invalid));
    // Each invalid byte becomes its own U+FFFD, so the repaired text no longer names the file.
    EXPECT_EQ(unicode::repaired(invalid), "bad\xEF\xBF\xBD\xEF\xBF\xBDname");

    EXPECT_TRUE(RealFileSystem{}.listDirectory(tmp.dir("empty"))->empty());
}

TEST(Unicode, NormalisesAndOrdersByScalarValues) {
    const std::string decomposed = "e\xCC\x81"; // e + combining acute
    EXPECT_EQ(unicode::nfc(decomposed), "\xC3\xA9");
    EXPECT_EQ(unicode::compareText(decomposed, "\xC3\xA9") != 0, true); // equal text, bytes differ
    EXPECT_LT(unicode::compareText("Z", "a"), 0);
    EXPECT_EQ(unicode::lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");
    // The literal is split because a hex escape takes in every hex digit after it, and "a" is one.
    // The e with its accent counts as one grapheme and the a as the second.
    EXPECT_EQ(unicode::graphemeCount("e\xCC\x81"
                                     "a"),
              2U);
}

TEST(SizeCalculator, MeasuresFilesAndLinks) {
    TempDir tmp;
    const auto sparse = tmp / "sparse";
    {
        const int fd = ::open(sparse.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // This sets the length without writing data, so the file is 50,000,000 bytes long but
        // occupies far fewer.
        ASSERT_EQ(::ftruncate(fd, 50'000'000), 0);
        ::close(fd);
    }
    EXPECT_EQ(SizeCalculator::allocatedSize(sparse).bytes, blocksOf(sparse));
    EXPECT_LT(SizeCalculator::allocatedSize(sparse).bytes, 50'000'000);
    // A missing path measures as zero instead of failing.
    EXPECT_EQ(SizeCalculator::allocatedSize(tmp / "missing"), ByteCount::zero);

    tmp.file("big/one", 200'000);
    fs::create_symlink(tmp / "big", tmp / "biglink");
    // The link alone is measured, not the 200,000 bytes behind it.
    EXPECT_EQ(SizeCalculator::allocatedSize(tmp / "biglink").bytes, blocksOf(tmp / "biglink"));
    // A cancelled measure of a single file still gives its blocks: no walk is made.
    EXPECT_EQ(SizeCalculator::allocatedSize(tmp / "big/one", [] { return true; }).bytes,
              blocksOf(tmp / "big/one"));
}

TEST(SizeCalculator, CountsHardLinksOnceAndHonoursSkipAndCancel) {
    TempDir tmp;
    const auto root = tmp.dir("tree");
    const auto first = tmp.file("tree/first", 100'000);
    // Both names share one inode, so the expected sum below holds its blocks once, under "first".
    fs::create_hard_link(first, tmp / "tree/second");
    tmp.file("tree/skipped/inner", 300'000);
    tmp.file("tree/\xff\xfe-raw", 40'000);
    // Following this link would draw the whole file system into the sum.
    fs::create_symlink("/", tmp / "tree/root-link");
    const auto locked = tmp.file("tree/locked/inside", 80'000);

    const std::int64_t expected = blocksOf(root) + blocksOf(first) + blocksOf(tmp / "tree/\xff\xfe-raw") +
                                  blocksOf(tmp / "tree/root-link") + blocksOf(tmp / "tree/skipped") +
                                  blocksOf(tmp / "tree/skipped/inner") + blocksOf(tmp / "tree/locked") +
                                  blocksOf(locked);
    EXPECT_EQ(SizeCalculator::allocatedSize(root).bytes, expected);

    // The callback also answers true for the root, yet the root is still measured: skipping
    // applies only to folders below it. A skipped folder loses its own blocks as well as its
    // content.
    const auto skipped = SizeCalculator::allocatedSize(root, {}, [&](const std::string& folder) {
        return folder == tmp / "tree/skipped" || folder == root;
    });
    EXPECT_EQ(skipped.bytes,
              expected - blocksOf(tmp / "tree/skipped") - blocksOf(tmp / "tree/skipped/inner"));

    // A cancelled walk gives zero, not a partial sum.
    EXPECT_EQ(SizeCalculator::allocatedSize(root, [] { return true; }), ByteCount::zero);
}

TEST(SizeCalculator, LeavesOutWhatCannotBeRead) {
    TempDir tmp;
    // Without search permission on the temporary directory the other user could not reach the tree
    // at all.
    ASSERT_EQ(::chmod(tmp.str().c_str(), 0755), 0);
    const auto root = tmp.dir("tree");
    tmp.file("tree/locked/inside", 80'000);
    const auto lockedBlocks = blocksOf(tmp / "tree/locked");
    ASSERT_EQ(::chmod((tmp / "tree/locked").c_str(), 0), 0);
    // The walk meets the folder itself before it fails to read it: its own blocks count, its content not.
    const auto measured = testing::runAsNobody([&] { return SizeCalculator::allocatedSize(root).bytes; });
    ASSERT_TRUE(measured);
    EXPECT_EQ(*measured, blocksOf(root) + lockedBlocks);
}

TEST(RealFileSystem, ReportsPermissionDenied) {
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.str().c_str(), 0755), 0);
    const auto locked = tmp.dir("locked");
    tmp.file("locked/inside");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const auto kinds = testing::runAsNobody([&] {
        RealFileSystem files;
        const auto stat = files.stat(locked + "/inside");
        const auto list = files.listDirectory(locked);
        // Packs both error kinds into one number, the stat kind in the tens and the list kind in
        // the units, with -1 for a call that succeeded. This stays unambiguous while the kinds are
        // below 10.
        return static_cast<std::int64_t>(stat ? -1 : static_cast<int>(stat.error().kind)) * 10 +
               (list ? -1 : static_cast<int>(list.error().kind));
    });
    ASSERT_TRUE(kinds);
    const auto denied = static_cast<std::int64_t>(FileSystemError::Kind::permissionDenied);
    EXPECT_EQ(*kinds, denied * 10 + denied);
}

} // namespace
} // namespace sorvane
