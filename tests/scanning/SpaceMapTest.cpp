/*
 * Builds small trees in temporary folders, lists one level of them with SpaceMap::children and
 * compares the sizes with lstat block counts or with SizeCalculator as an independent reference.
 * Sizes are allocated blocks and not file lengths, so expected values are read from the disk at
 * run time, and folders may add blocks of their own. Separate tests cover hard links, exclusions,
 * mounts, threads, progress, cancellation and missing rights. The last one needs no disk: it
 * splits a ready list of nodes into those shown and the sum of the rest.
 */
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ranges>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "scanning/SpaceMap.hpp"
#include "scanning/SpaceMapRules.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/PrivateMounts.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;

// Gives the blocks of the entry itself, without following a symbolic link and without adding a
// folder's contents. st_blocks counts units of 512 bytes whatever the file system's block size. A
// failed lstat gives -1, which no real entry can have.
std::int64_t blocksOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

// A node's size as the reference walk measures it.
ByteCount measuredAlone(const std::string& path, const std::set<std::string>& excluded = {}) {
    // isSkipped matches photo libraries even with an empty set, so the plain call is needed here
    // to have them measured when nothing is excluded.
    if (excluded.empty()) return SizeCalculator::allocatedSize(path);
    return SizeCalculator::allocatedSize(
        path, {}, [&](const std::string& folder) { return SpaceMapRules::isSkipped(folder, excluded); });
}

// The pointer leads into the given vector and holds only as long as that vector does. Null means
// the path was not listed, which several tests expect.
const SpaceNode* find(const std::vector<SpaceNode>& nodes, const std::string& path) {
    for (const SpaceNode& node : nodes) {
        if (node.path == path) return &node;
    }
    return nullptr;
}

// Leaves the request's other fields at their defaults and passes neither a cancellation check nor
// a progress callback.
std::vector<SpaceNode> list(const std::string& folder, const std::set<std::string>& excluded = {},
                            unsigned threads = 0) {
    SpaceMap::Request request;
    request.folder = folder;
    request.excluded = excluded;
    request.threads = threads;
    return SpaceMap::children(request, {}, {});
}

TEST(SpaceMapChildren, ListsOneLevelLargestFirst) {
    TempDir tmp;
    tmp.file("top/big.bin", 300'000);
    tmp.file("top/folder/a", 120'000);
    tmp.file("top/folder/deep/b", 90'000);
    tmp.file("top/Thing.app/Contents/binary", 50'000);
    tmp.file("top/empty.txt");
    tmp.dir("top/emptyFolder");
    tmp.file("top/\xff\xfe name", 5'000); // not UTF-8: found again by its bytes
    // The link leads to a folder with real contents; following it would count them twice, so it
    // must not show up in the list.
    std::filesystem::create_directory_symlink(tmp / "top/folder", tmp / "top/link");
    const std::string top = tmp / "top";

    const auto nodes = list(top);

    EXPECT_EQ(find(nodes, top + "/link"), nullptr);
    EXPECT_EQ(find(nodes, top + "/empty.txt"), nullptr);
    const SpaceNode* folder = find(nodes, top + "/folder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(*folder, (SpaceNode{top + "/folder", measuredAlone(top + "/folder"), true, true}));
    const SpaceNode* package = find(nodes, top + "/Thing.app");
    ASSERT_NE(package, nullptr);
    // A package is a folder on disk but is reported with isDirectory false, while its size still
    // covers everything inside.
    EXPECT_EQ(*package, (SpaceNode{top + "/Thing.app", measuredAlone(top + "/Thing.app"), false, true}));
    const SpaceNode* file = find(nodes, top + "/big.bin");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(*file, (SpaceNode{top + "/big.bin", ByteCount{blocksOf(top + "/big.bin")}, false, true}));
    const SpaceNode* odd = find(nodes, top + "/\xff\xfe name");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->name(), "\xff\xfe name");
    // An empty folder is listed only when the file system gives the folder itself blocks (ext4 does).
    const std::int64_t emptyFolderBlocks = blocksOf(top + "/emptyFolder");
    const SpaceNode* empty = find(nodes, top + "/emptyFolder");
    EXPECT_EQ(empty == nullptr, emptyFolderBlocks == 0);
    if (empty != nullptr) {
        EXPECT_EQ(empty->size.bytes, emptyFolderBlocks);
    }

    // Five entries can appear: big.bin, folder, Thing.app, the name that is not UTF-8 and
    // emptyFolder. The last one drops out where folders take no blocks.
    EXPECT_EQ(nodes.size(), 5U - (empty == nullptr ? 1U : 0U));
    for (std::size_t i = 1; i < nodes.size(); ++i) EXPECT_GE(nodes[i - 1].size, nodes[i].size);
}

TEST(SpaceMapChildren, EqualSizesKeepNameOrderAndATrailingSlashAddsNone) {
    TempDir tmp;
    // Files are created out of name order, so a listing that merely kept the order of creation
    // would fail.
    for (const char* name : {"c", "a", "b"}) tmp.file(std::string("top/") + name, 8192);
    for (const char* name : {"z", "x", "y"}) tmp.file(std::string("top/") + name + "/f", 40'000);
    const std::string top = tmp / "top";
    const auto nodes = list(top + "/");
    std::vector<std::string> paths;
    for (const SpaceNode& node : nodes) paths.push_back(node.path);
    // Folders come first because of their size and not their kind: each holds 40,000 bytes against
    // the 8192 of a plain file. Within each group the sizes tie and the name decides.
    EXPECT_EQ(paths, (std::vector<std::string>{top + "/x", top + "/y", top + "/z", top + "/a", top + "/b",
                                               top + "/c"}));
}

TEST(SpaceMapChildren, AFileWithSeveralLinksCountsOnceInTheFirstEntryThatHoldsIt) {
    TempDir tmp;
    // This file ends up with four names: two in "one", one in "one/inner" and one in "two".
    const auto original = tmp.file("top/one/original", 64 * 1024);
    ASSERT_EQ(::link(original.c_str(), (tmp / "top/one/second").c_str()), 0);
    tmp.dir("top/one/inner");
    ASSERT_EQ(::link(original.c_str(), (tmp / "top/one/inner/third").c_str()), 0);
    tmp.dir("top/two");
    ASSERT_EQ(::link(original.c_str(), (tmp / "top/two/again").c_str()), 0);
    const auto other = tmp.file("top/three/other", 32 * 1024);
    ASSERT_EQ(::link(other.c_str(), (tmp / "top/direct").c_str()), 0);
    const std::string top = tmp / "top";
    const std::int64_t fileBlocks = blocksOf(original);

    const auto nodes = list(top);

    // Entries in name order: "direct", "one", "three", "two".
    const SpaceNode* direct = find(nodes, top + "/direct");
    ASSERT_NE(direct, nullptr);
    // "direct" comes first by name and takes all the blocks of the file it shares with "three",
    // which is left with those of its own folder.
    EXPECT_EQ(direct->size.bytes, blocksOf(other));
    const SpaceNode* one = find(nodes, top + "/one");
    ASSERT_NE(one, nullptr);
    // Three of the names lie in this entry, yet the file's blocks are added once, next to those of
    // the two folders.
    EXPECT_EQ(one->size.bytes, blocksOf(top + "/one") + blocksOf(top + "/one/inner") + fileBlocks);
    const SpaceNode* two = find(nodes, top + "/two");
    ASSERT_NE(two, nullptr);
    // The shared file was already counted in "one", so just the folder's own blocks remain.
    EXPECT_EQ(two->size.bytes, blocksOf(top + "/two"));
    const SpaceNode* three = find(nodes, top + "/three");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->size.bytes, blocksOf(top + "/three"));
}

TEST(SpaceMapChildren, AnEntryWhoseFilesCountInAnEarlierOneIsStillListed) {
    // A film saved in Documents, linked into Videos and once more beside them.
    TempDir tmp;
    const std::string home = tmp / "home";
    const auto film = tmp.file("home/Documents/holiday.mp4", 1024 * 1024);
    tmp.dir("home/Videos");
    ASSERT_EQ(::link(film.c_str(), (tmp / "home/Videos/holiday.mp4").c_str()), 0);
    ASSERT_EQ(::link(film.c_str(), (tmp / "home/holiday-copy.mp4").c_str()), 0);

    const auto nodes = list(home);

    struct Case {
        const char* entry;
        std::int64_t size;
    };
    // Upper-case names sort first by bytes, so Documents takes the film. The copy beside the
    // folders is left with size 0 and still has to be listed, unlike the empty file in the first
    // test, which has no blocks to count anywhere.
    for (const Case& c : {Case{"Documents", blocksOf(home + "/Documents") + blocksOf(film)},
                          Case{"Videos", blocksOf(home + "/Videos")}, Case{"holiday-copy.mp4", 0}}) {
        const SpaceNode* node = find(nodes, home + "/" + c.entry);
        ASSERT_NE(node, nullptr) << c.entry;
        EXPECT_TRUE(node->measured) << c.entry;
        EXPECT_EQ(node->size.bytes, c.size) << c.entry;
    }
}

TEST(SpaceMapChildren, ExcludedPathsAndPhotoLibrariesAreListedUnmeasured) {
    TempDir tmp;
    const std::string home = tmp / "home";
    tmp.file("home/Library/Caches/blob", 200'000);
    tmp.file("home/Pictures/Shots.photoslibrary/database", 150'000);
    tmp.file("home/Pictures/holiday.jpg", 30'000);
    tmp.file("home/Documents/private/secret", 70'000);
    tmp.file("home/Documents/letter", 10'000);
    auto excluded = SpaceMapRules::unmeasuredPaths(home);
    // This one lies a level below the listed entries, so it tests that the walk itself stops at
    // excluded folders and not just the top level.
    excluded.insert(home + "/Documents/private");

    const auto nodes = list(home, excluded);
    ASSERT_FALSE(nodes.empty());
    // With size zero the unmeasured entry sorts last. Both flags are false: its size is unknown
    // and it is not offered as a folder to open.
    EXPECT_EQ(nodes.back(), (SpaceNode{home + "/Library", ByteCount::zero, false, false}));
    const SpaceNode* pictures = find(nodes, home + "/Pictures");
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->size, measuredAlone(home + "/Pictures", excluded));
    // The reference walk uses the same skip rule, so equality alone would not reveal a rule that
    // skips nothing. The bound does: the library's 150,000 bytes cannot be in there.
    EXPECT_LT(pictures->size.bytes, 150'000);
    const SpaceNode* documents = find(nodes, home + "/Documents");
    ASSERT_NE(documents, nullptr);
    EXPECT_EQ(documents->size, measuredAlone(home + "/Documents", excluded));
    EXPECT_LT(documents->size.bytes, 70'000);

    const auto pictureNodes = list(home + "/Pictures", excluded);
    const SpaceNode* library = find(pictureNodes, home + "/Pictures/Shots.photoslibrary");
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(*library, (SpaceNode{home + "/Pictures/Shots.photoslibrary", ByteCount::zero, false, false}));

    // Without an excluded set the library is measured like any package.
    const auto open = list(home + "/Pictures");
    const SpaceNode* measuredLibrary = find(open, home + "/Pictures/Shots.photoslibrary");
    ASSERT_NE(measuredLibrary, nullptr);
    EXPECT_TRUE(measuredLibrary->measured);
    EXPECT_FALSE(measuredLibrary->isDirectory);
    EXPECT_GE(measuredLibrary->size.bytes, 150'000);
}

TEST(SpaceMapChildren, KernelFoldersAreNeitherWalkedNorOpenable) {
    TempDir tmp;
    tmp.file("root/proc/huge", 500'000);
    tmp.file("root/usr/lib", 20'000);
    SpaceMap::Request request;
    request.folder = tmp / "root";
    // The list of kernel folders is part of the request, so a folder in the temporary tree can
    // stand in the place of "/proc".
    request.kernelFolders = {tmp / "root/proc"};
    const auto nodes = SpaceMap::children(request, {}, {});
    ASSERT_EQ(nodes.size(), 2U);
    EXPECT_EQ(nodes[0].path, tmp / "root/usr");
    // The 500,000 bytes inside would put this entry first if it were walked; unmeasured, it has
    // size zero and comes last.
    EXPECT_EQ(nodes[1], (SpaceNode{tmp / "root/proc", ByteCount::zero, false, false}));
}

TEST(SpaceMapChildren, ParallelMeasuringMatchesTheSequentialWalk) {
    TempDir tmp;
    // Uneven children: one holds most of the tree, so its folders are shared out among the threads.
    for (int folder = 0; folder < 40; ++folder) {
        for (int file = 0; file < 12; ++file) {
            // The modulo spreads 40 folders over five parents, with 480 files in all. Sizes run
            // from 1000 to 49,872 bytes (1000 + 39 * 97 + 11 * 4099), so the pieces of work
            // differ.
            tmp.file("top/bulk/" + std::to_string(folder % 5) + "/" + std::to_string(folder) + "/f" +
                         std::to_string(file),
                     static_cast<std::size_t>(1000 + folder * 97 + file * 4099));
        }
    }
    // With the links below the file has six names in five folders, which different threads may
    // reach at the same time; it must still count once.
    const auto shared = tmp.file("top/bulk/0/shared", 33'000);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(::link(shared.c_str(), (tmp / ("top/bulk/" + std::to_string(i) + "/s")).c_str()), 0);
    }
    tmp.file("top/small/x", 4'000);
    tmp.file("top/other/y/z", 64'000);
    const std::string top = tmp / "top";

    for (const unsigned threads : {1U, 3U, 16U}) {
        const auto nodes = list(top, {}, threads);
        ASSERT_EQ(nodes.size(), 3U) << threads;
        // Measuring a child alone is a valid reference because no hard link crosses from one
        // top-level entry to another; a shared file would be counted in both.
        for (const SpaceNode& node : nodes) EXPECT_EQ(node.size, measuredAlone(node.path)) << node.path;
    }
}

TEST(SpaceMapChildren, ProgressRisesToOneAndIsSilentForAFolderThatCannotBeListed) {
    TempDir tmp;
    std::vector<double> reported;
    // Appends without a lock, so the test relies on progress calls that do not overlap.
    const auto record = [&](double fraction) { reported.push_back(fraction); };

    EXPECT_TRUE(SpaceMap::children(tmp / "missing", {}, {}, record).empty());
    EXPECT_TRUE(SpaceMap::children(tmp.file("plain", 10), {}, {}, record).empty());
    // Neither a missing path nor a plain file can be listed, and that must be told apart from an
    // empty folder, which does report.
    EXPECT_TRUE(reported.empty());

    EXPECT_TRUE(SpaceMap::children(tmp.dir("empty"), {}, {}, record).empty());
    // With nothing to measure there is no start to report, just the end.
    EXPECT_EQ(reported, (std::vector<double>{1.0}));

    reported.clear();
    for (int i = 0; i < 6; ++i) tmp.file("full/" + std::to_string(i) + "/f", 5'000);
    tmp.file("full/file", 5'000);
    // Six folders and one loose file make the seven entries.
    EXPECT_EQ(SpaceMap::children(tmp / "full", {}, {}, record).size(), 7U);
    ASSERT_GE(reported.size(), 2U);
    EXPECT_EQ(reported.front(), 0.0);
    EXPECT_EQ(reported.back(), 1.0);
    // Repeated values are allowed, a step back is not.
    for (std::size_t i = 1; i < reported.size(); ++i) EXPECT_LE(reported[i - 1], reported[i]);
}

TEST(SpaceMapChildren, CancellationKeepsWhatWasCounted) {
    TempDir tmp;
    for (int folder = 0; folder < 30; ++folder) {
        for (int file = 0; file < 20; ++file) {
            tmp.file("top/" + std::to_string(folder % 3) + "/" + std::to_string(folder) + "/" +
                         std::to_string(file),
                     3'000);
        }
    }
    tmp.file("top/loose", 3'000);
    const std::string top = tmp / "top";
    const auto complete = list(top);

    std::vector<double> reported;
    const auto record = [&](double fraction) { reported.push_back(fraction); };
    // Cancelled from the very first poll: no entry is returned, but progress still goes from 0 to
    // 1 so that a caller's progress display can finish.
    EXPECT_TRUE(SpaceMap::children(
                    top, {}, [] { return true; }, record)
                    .empty());
    EXPECT_EQ(reported, (std::vector<double>{0.0, 1.0}));

    for (const int budget : {2, 50, 300}) {
        // The check answers false for the first "budget" polls and true from then on. The counter
        // is atomic because worker threads may poll at the same time.
        std::atomic<int> polls{0};
        const auto cancelled = [&] { return polls.fetch_add(1) >= budget; };
        const auto partial = SpaceMap::children(top, {}, cancelled, {});
        for (const SpaceNode& node : partial) {
            const SpaceNode* full = find(complete, node.path);
            ASSERT_NE(full, nullptr);
            // A partial listing may lack entries or show smaller sizes, but it must not invent an
            // entry or exceed the full size.
            EXPECT_LE(node.size, full->size);
        }
        // The largest budget must still fall short of the full total, which shows that the walk
        // stopped early and did not finish before the polls ran out.
        if (budget == 300) {
            EXPECT_LT(totalByteCount(partial | std::views::transform(&SpaceNode::size)),
                      totalByteCount(complete | std::views::transform(&SpaceNode::size)));
        }
    }
}

TEST(SpaceMapChildren, UnreadableFoldersCountTheirOwnBlocksOnly) {
    TempDir tmp;
    // The other user needs search rights on the temporary folder itself, or nothing below it could
    // be listed at all.
    ASSERT_EQ(::chmod(tmp.str().c_str(), 0755), 0);
    tmp.file("top/open/data", 40'000);
    tmp.file("top/locked/data", 400'000);
    tmp.file("top/sealed/inner", 10'000);
    const std::string top = tmp / "top";
    ASSERT_EQ(::chmod((top + "/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((top + "/sealed").c_str(), 0), 0);
    // lstat needs rights on the parent folder and not on the entry, so the blocks of a locked
    // folder can still be read.
    const std::int64_t lockedBlocks = blocksOf(top + "/locked");

    const auto locked = testing::runAsNobody([&] {
        const auto nodes = list(top);
        const SpaceNode* node = find(nodes, top + "/locked");
        return node == nullptr ? -1 : node->size.bytes;
    });
    ASSERT_TRUE(locked);
    // Where folders take no blocks, a locked one has nothing to count and is not listed, which the
    // -1 from above stands for.
    EXPECT_EQ(*locked, lockedBlocks == 0 ? -1 : lockedBlocks);

    const auto unlisted = testing::runAsNobody([&] {
        int progressCalls = 0;
        const auto nodes = SpaceMap::children(top + "/sealed", {}, {}, [&](double) { ++progressCalls; });
        // One number carries both results: a listed node would add 100 and a progress call 1, so 0
        // means neither happened.
        return static_cast<std::int64_t>(nodes.size()) * 100 + progressCalls;
    });
    ASSERT_TRUE(unlisted);
    EXPECT_EQ(*unlisted, 0);
}

TEST(SpaceMapChildren, OtherFileSystemsAndBindMountsAreNotWalked) {
    TempDir tmp;
    tmp.dir("top/disk");
    tmp.file("top/data/own", 30'000);
    tmp.dir("top/data/mounted");
    tmp.dir("top/data/bound");
    // This folder is on the same file system as the tree, so its bind mount has the same device
    // number and cannot be recognised by that number alone.
    tmp.file("elsewhere/big", 300'000);
    const std::string top = tmp / "top";
    const auto fill = [](const std::string& path) {
        std::ofstream(path, std::ios::binary) << std::string(100'000, 'x');
    };

    // Bit 1: the mounted child is unmeasured and openable. Bit 2: the other child counts its own data and,
    // of its two mount points (another file system and a bind mount of this one), only the roots' blocks.
    const auto outcome = testing::inPrivateMounts([&]() -> std::int64_t {
        if (::mount("tmpfs", (top + "/disk").c_str(), "tmpfs", 0, "size=4m") != 0 ||
            ::mount("tmpfs", (top + "/data/mounted").c_str(), "tmpfs", 0, "size=4m") != 0 ||
            ::mount((tmp / "elsewhere").c_str(), (top + "/data/bound").c_str(), nullptr, MS_BIND, nullptr) !=
                0) {
            // Kept apart from the bit values, so a failed mount does not look like a wrong
            // listing.
            return -1;
        }
        fill(top + "/disk/file");
        fill(top + "/data/mounted/file");
        const auto nodes = list(top);
        std::int64_t result = 0;
        const SpaceNode* disk = find(nodes, top + "/disk");
        // Unlike an excluded folder, a mounted one keeps isDirectory true: it has no size here but
        // can be opened for a listing of its own.
        if (disk != nullptr && *disk == SpaceNode{top + "/disk", ByteCount::zero, true, false}) result |= 1;
        const SpaceNode* data = find(nodes, top + "/data");
        // Read after mounting, so the last two terms are the blocks of the mounted roots. The
        // 100,000 and 300,000 byte files behind them are missing from the sum on purpose.
        const std::int64_t expected = blocksOf(top + "/data") + blocksOf(top + "/data/own") +
                                      blocksOf(top + "/data/mounted") + blocksOf(top + "/data/bound");
        if (data != nullptr && data->size.bytes == expected) result |= 2;
        return result;
    });
    if (!outcome) GTEST_SKIP() << "mount namespaces are not available here";
    EXPECT_EQ(*outcome, 3);
}

// The number makes the path unique, so comparing whole nodes also checks which ones were picked
// and in what order.
SpaceNode node(int number, std::int64_t size, bool measured = true) {
    return {"/f/" + std::to_string(number), ByteCount{size}, false, measured};
}

TEST(SpaceMapSplit, ShowsTheFirstMeasuredNodesAndSumsTheRest) {
    std::vector<SpaceNode> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(node(i, 1000 - i));
    twenty.push_back(node(20, 0, false));
    twenty.push_back(node(21, 0, false));
    // Sizes fall from 1000 to 981 over twenty measured nodes. The first 14 end at 987, so the
    // remainder starts at 986 and has six terms.
    const auto split = SpaceMap::split(twenty, 14);
    EXPECT_EQ(split.shown, std::vector<SpaceNode>(twenty.begin(), twenty.begin() + 14));
    EXPECT_EQ(split.remainder, ByteCount{986 + 985 + 984 + 983 + 982 + 981});

    const std::vector<SpaceNode> ten(twenty.begin(), twenty.begin() + 10);
    EXPECT_EQ(SpaceMap::split(ten, 14), (SpaceMap::Split{ten, ByteCount::zero}));
    EXPECT_EQ(SpaceMap::split(ten, 0),
              (SpaceMap::Split{{}, ByteCount{1000 + 999 + 998 + 997 + 996 + 995 + 994 + 993 + 992 + 991}}));
    // A negative limit acts like zero: nothing is shown and everything is summed.
    EXPECT_EQ(SpaceMap::split(ten, -3), SpaceMap::split(ten, 0));

    // An unmeasured node between measured ones neither takes a place nor adds to the rest.
    const std::vector<SpaceNode> mixed{node(0, 50), node(1, 0, false), node(2, 40), node(3, 30)};
    // The limit counts measured nodes: 50 and 40 fill the two places although an unmeasured node
    // stands between them, and 30 is left over.
    EXPECT_EQ(SpaceMap::split(mixed, 2), (SpaceMap::Split{{node(0, 50), node(2, 40)}, ByteCount{30}}));
}

} // namespace
} // namespace sorvane
