/*
 * Runs the scanner over throwaway home folders and compares the list it returns with the files
 * placed there. Tests create a tree in a `TempDir`, scan it through `scanHome` with a minimum
 * size, then check order, paths, kinds and sizes. Sizes mean allocated disk space, so several
 * limits come from `allocated` on a fixture file instead of its written length. The deep-tree and
 * mount tests set up their surroundings with system calls and have their own clean-up or isolation
 * needs.
 */
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scanning/LargeFileScanner.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Disk space taken by an entry, which can exceed its length: 20'000 bytes fill 20'480 with 4 KiB
// blocks. Asking the file system keeps the limits right whatever its block size is. `lstat`
// measures a link itself, not its target.
std::int64_t allocated(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
    // `st_blocks` counts units of 512 bytes, whatever block size the file system uses.
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

std::vector<LargeFile> scanHome(const std::string& home, std::int64_t minimum,
                                const CancelTest& cancel = {}) {
    return LargeFileScanner{home, ByteCount{minimum}}.scan(cancel);
}

TEST(LargeFileScanner, ListsBigFilesWithTheirKindLargestFirst) {
    TempDir home;
    const auto movie = home.file("Videos/Trip.MOV", 40'000);
    home.file("Videos/disk.Dmg", 30'000);
    home.file("Downloads/backup.tar", 20'000);
    home.file("Downloads/noextension", 20'000);
    home.file("Downloads/small.mkv", 1'000);
    // Both 20'000-byte files lie exactly on this limit, so they test the inclusive comparison and
    // the order of equals, while small.mkv falls below it.
    const std::int64_t minimum = allocated(home / "Downloads/backup.tar");

    const auto files = scanHome(home.str(), minimum);
    ASSERT_EQ(files.size(), 4U);
    EXPECT_EQ(files[0].path, movie);
    // The extension is compared without regard to case: ".MOV" and ".Dmg" are recognised, while
    // the name and path keep their spelling.
    EXPECT_EQ(files[0].kind, LargeFile::Kind::video);
    EXPECT_EQ(files[0].name(), "Trip.MOV");
    EXPECT_EQ(files[0].size, ByteCount{allocated(movie)});
    ASSERT_TRUE(files[0].lastUsed);
    EXPECT_EQ(files[1].kind, LargeFile::Kind::diskImage);
    // Equal sizes keep the walk's order.
    EXPECT_EQ(files[2].name(), "backup.tar");
    EXPECT_EQ(files[2].kind, LargeFile::Kind::archive);
    EXPECT_EQ(files[3].name(), "noextension");
    EXPECT_EQ(files[3].kind, LargeFile::Kind::other);

    // The minimum is inclusive.
    EXPECT_EQ(scanHome(home.str(), minimum + 1).size(), 2U);

    // A second name of a file is no second file.
    ASSERT_EQ(::link(movie.c_str(), (home / "Videos/Trip again.mov").c_str()), 0);
    // The file now has three names but still yields one entry. Its path becomes the one in
    // Downloads, the folder that comes before Videos in the walk.
    ASSERT_EQ(::link(movie.c_str(), (home / "Downloads/Trip.MOV").c_str()), 0);
    const auto linked = scanHome(home.str(), minimum);
    ASSERT_EQ(linked.size(), 4U);
    EXPECT_EQ(linked[0].path, home / "Downloads/Trip.MOV");
}

TEST(LargeFileScanner, SkipsLibrariesBundlesHiddenFilesAndLinks) {
    TempDir home;
    // A Library folder further down is an ordinary folder; the one directly in the home is
    // skipped.
    const auto big = home.file("Documents/Library/big.iso", 20'000);
    for (const char* skipped : {"Library/big.iso", "Apps/Tool.app/big.iso",
                                "Pictures/P.photoslibrary/big.iso", ".cache/big.iso", "Documents/.big.iso"}) {
        home.file(skipped, 20'000);
    }
    fs::create_symlink(big, home / "Documents/link.iso");
    // A plain folder named like an archive is walked, not listed.
    const auto inside = home.file("Documents/folder.zip/inside.bin", 20'000);
    // Every file here has the same length, so with this limit a wrongly entered folder would add
    // an entry and break the count.
    const auto files = scanHome(home.str(), allocated(big));
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].path, big);
    EXPECT_EQ(files[1].path, inside);
}

TEST(LargeFileScanner, MeasuresAVideoLibraryWholeAsOneItem) {
    TempDir home;
    const auto library = home.dir("Movies/Cut.FCPBundle");
    home.file("Movies/Cut.FCPBundle/media/a.mov", 30'000);
    home.file("Movies/Cut.FCPBundle/media/b.mov", 30'000);
    // Neither clip reaches 50'000 alone (30'000 bytes take 32'768 in 4 KiB blocks), but together
    // they do. An entry therefore proves that the bundle was summed, and a count of one that its
    // clips were not listed besides.
    const auto files = scanHome(home.str(), 50'000);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].path, library);
    EXPECT_EQ(files[0].kind, LargeFile::Kind::video);
    // A lower bound, since rounding up to blocks makes the exact sum depend on the file system.
    EXPECT_GE(files[0].size, ByteCount{60'000});
    EXPECT_TRUE(scanHome(home.str(), 10'000'000).empty());
}

// Deeper than one path can name in a single call: the walk goes on below instead of stopping there.
TEST(LargeFileScanner, FindsFilesBelowTwoThousandFolderLevels) {
    TempDir home;
    int fd = ::open(home.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string relative;
    // 2'100 levels of "d/" make 4'200 bytes, more than the 4'096 Linux accepts in one path. Each
    // folder is therefore made and opened relative to its parent's descriptor, and the parent is
    // closed once the child is open, so the depth uses up no descriptors.
    for (int level = 0; level < 2'100; ++level) {
        ASSERT_EQ(::mkdirat(fd, "d", 0700), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        relative += "d/";
    }
    const int file = ::openat(fd, "deep.iso", O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ::close(fd);
    ASSERT_GE(file, 0);
    // Real data is written because a file merely extended to this length would occupy no blocks
    // and stay under the limit.
    ASSERT_EQ(::write(file, std::string(20'000, 'x').data(), 20'000), 20'000);
    ::close(file);

    const auto files = scanHome(home.str(), 8'192);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].path, home / (relative + "deep.iso"));
    EXPECT_EQ(files[0].kind, LargeFile::Kind::diskImage);
    // Too deep for a path-wise removal; `rm` walks relative to each folder.
    EXPECT_EQ(std::system(("rm -rf '" + home.str() + "/d'").c_str()), 0);
}

TEST(LargeFileScanner, StaysOnTheHomesFileSystem) {
    TempDir home;
    home.file("Videos/own.mkv", 40'000);
    home.dir("Media");
    const std::string mounted = home / "Media";
    const auto outcome = testing::inPrivateMounts([&]() -> std::int64_t {
        if (::mount("tmpfs", mounted.c_str(), "tmpfs", 0, "size=4m") != 0) return -1;
        std::ofstream(mounted + "/other.mkv", std::ios::binary) << std::string(40'000, 'x');
        // One number tells which files were listed: 1 for the home's own, 2 for the mounted one, 3
        // for both. Both are large enough to be listed, so a missing bit 2 means the mount was not
        // entered.
        std::int64_t result = 0;
        for (const LargeFile& file : scanHome(home.str(), 8'192)) {
            if (file.name() == "own.mkv") result |= 1;
            if (file.name() == "other.mkv") result |= 2;
        }
        return result;
    });
    if (!outcome) GTEST_SKIP() << "mount namespaces are not available here";
    EXPECT_EQ(*outcome, 1) << "bit 2: the scan entered another file system";
}

TEST(LargeFileScanner, CancelledFromTheStartFindsNothing) {
    TempDir home;
    home.file("Documents/big.bin", 20'000);
    // With a minimum of 1 byte the file would be listed, so the empty result comes from the cancel
    // test. The missing home below gives an empty list too, not an error.
    EXPECT_TRUE(scanHome(home.str(), 1, [] { return true; }).empty());
    EXPECT_TRUE(scanHome(home / "missing", 1).empty());
}

TEST(LargeFile, KindsAndRawValues) {
    EXPECT_EQ(LargeFileScanner::kindOf("mts"), LargeFile::Kind::video);
    EXPECT_EQ(LargeFileScanner::kindOf("qcow2"), LargeFile::Kind::diskImage);
    EXPECT_EQ(LargeFileScanner::kindOf("pkg"), LargeFile::Kind::archive);
    // The extension is passed without its dot; an empty one falls into `other`, as an unknown one
    // does.
    EXPECT_EQ(LargeFileScanner::kindOf(""), LargeFile::Kind::other);
    EXPECT_EQ(fromRaw<LargeFile::Kind>("diskImage"), LargeFile::Kind::diskImage);
    // Raw texts are matched with their exact case, unlike file extensions.
    EXPECT_EQ(fromRaw<LargeFile::Kind>("DiskImage"), std::nullopt);
    std::vector<std::string_view> raws;
    for (const auto kind : allCases<LargeFile::Kind>()) raws.push_back(toRaw(kind));
    EXPECT_EQ(raws, (std::vector<std::string_view>{"video", "diskImage", "archive", "other"}));
}

} // namespace
} // namespace sorvane
