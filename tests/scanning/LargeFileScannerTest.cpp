#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scanning/LargeFileScanner.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::int64_t allocated(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0);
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
    const std::int64_t minimum = allocated(home / "Downloads/backup.tar");

    const auto files = scanHome(home.str(), minimum);
    ASSERT_EQ(files.size(), 4U);
    EXPECT_EQ(files[0].path, movie);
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
}

TEST(LargeFileScanner, SkipsLibrariesBundlesHiddenFilesAndLinks) {
    TempDir home;
    const auto big = home.file("Documents/Library/big.iso", 20'000);
    for (const char* skipped : {"Library/big.iso", "Apps/Tool.app/big.iso",
                                "Pictures/P.photoslibrary/big.iso", ".cache/big.iso", "Documents/.big.iso"}) {
        home.file(skipped, 20'000);
    }
    fs::create_symlink(big, home / "Documents/link.iso");
    // A plain folder named like an archive is walked, not listed.
    const auto inside = home.file("Documents/folder.zip/inside.bin", 20'000);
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
    const auto files = scanHome(home.str(), 50'000);
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].path, library);
    EXPECT_EQ(files[0].kind, LargeFile::Kind::video);
    EXPECT_GE(files[0].size, ByteCount{60'000});
    EXPECT_TRUE(scanHome(home.str(), 10'000'000).empty());
}

TEST(LargeFileScanner, CancelledFromTheStartFindsNothing) {
    TempDir home;
    home.file("Documents/big.bin", 20'000);
    EXPECT_TRUE(scanHome(home.str(), 1, [] { return true; }).empty());
    EXPECT_TRUE(scanHome(home / "missing", 1).empty());
}

TEST(LargeFile, KindsAndRawValues) {
    EXPECT_EQ(LargeFileScanner::kindOf("mts"), LargeFile::Kind::video);
    EXPECT_EQ(LargeFileScanner::kindOf("qcow2"), LargeFile::Kind::diskImage);
    EXPECT_EQ(LargeFileScanner::kindOf("pkg"), LargeFile::Kind::archive);
    EXPECT_EQ(LargeFileScanner::kindOf(""), LargeFile::Kind::other);
    EXPECT_EQ(fromRaw<LargeFile::Kind>("diskImage"), LargeFile::Kind::diskImage);
    EXPECT_EQ(fromRaw<LargeFile::Kind>("DiskImage"), std::nullopt);
    std::vector<std::string_view> raws;
    for (const auto kind : allCases<LargeFile::Kind>()) raws.push_back(toRaw(kind));
    EXPECT_EQ(raws, (std::vector<std::string_view>{"video", "diskImage", "archive", "other"}));
}

} // namespace
} // namespace sorvane
