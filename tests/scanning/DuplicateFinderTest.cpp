/*
 * Runs the duplicate finder over temporary home folders and checks which files it groups, in what
 * order and with which hash. Equal arguments to noise() give equal bytes, so twins are written
 * from the same content and near twins by changing one byte at a chosen place. Those places and
 * the file sizes lie around the parts the finder reads before it compares whole files. Some tests
 * alter, lock or cancel while a scan is running, using the progress callback as the signal for
 * where it stands. The broadest test compares the result with referenceGroups, which reads every
 * file in full.
 */
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "scanning/DuplicateFinder.hpp"
#include "tests/scanning/ScanFixture.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::noise;
using testing::TempDir;
namespace fs = std::filesystem;

// Low enough to keep the test files small. Files of exactly this size take part; one byte less is
// ignored.
constexpr std::int64_t kMinimum = 1'000;

DuplicateFinder finderFor(const TempDir& home, std::int64_t minimum = kMinimum) {
    auto finder = DuplicateFinder::defaultRoots(home.str(), ByteCount{minimum});
    finder.concurrency = 3;
    return finder;
}

// Keeps the order of groups and of files within them, because the tests check that the file to
// keep comes first.
std::vector<std::vector<std::string>> pathsOf(const std::vector<DuplicateGroup>& groups) {
    std::vector<std::vector<std::string>> paths;
    for (const auto& group : groups) {
        auto& files = paths.emplace_back();
        for (const auto& file : group.files) files.push_back(file.path);
    }
    return paths;
}

// Never cancels, and passes an empty progress callback, which scan accepts.
std::vector<DuplicateGroup> scanAll(const DuplicateFinder& finder) {
    return finder.scan([] { return false; }, {});
}

// One true triple among near twins of equal size. Each near twin is built to agree with a.bin in
// the parts read early, or to differ in just one of them, so a comparison that stops too soon
// would create a second group.
TEST(DuplicateFinder, GroupsOnlyIdenticalContentWithTheKeeperFirst) {
    TempDir home;
    const std::string movie = noise(300'000, 1);
    const auto keeper = home.write("Documents/movie.mov", movie);
    const auto downloaded = home.write("Downloads/movie.mov", movie);
    const auto onDesktop = home.write("Desktop/m.mov", movie);

    std::string sameHead = noise(300'000, 2); // differs from its twin in the middle only
    std::string sameTail = sameHead;          // differs from it in the last byte only
    std::string otherHead = sameHead;         // differs in the first 64 KiB
    home.write("Pictures/a.bin", sameHead);
    // The other two variants were copied before this change, so each ends up one byte away from
    // a.bin. Offset 150,000 lies beyond the first 65,536 bytes and well before the end, where only
    // a whole reading sees it.
    sameHead[150'000] ^= 1;
    home.write("Pictures/b.bin", sameHead);
    sameTail.back() ^= 1;
    home.write("Music/c.bin", sameTail);
    otherHead[10] ^= 1;
    home.write("Music/d.bin", otherHead);
    // Between 64 KiB and the size where the tail is read first.
    std::string medium = noise(100'000, 3);
    home.write("Documents/m1", medium);
    // Offset 99,000 is past the first 65,536 bytes, so both files have the same head and only the
    // rest separates them.
    medium[99'000] ^= 1;
    home.write("Documents/m2", medium);

    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 1U);
    // The copy in Documents is kept; those on the desktop and in the downloads folder follow as
    // the ones to give up.
    EXPECT_EQ(pathsOf(groups)[0], (std::vector<std::string>{keeper, onDesktop, downloaded}));
    EXPECT_EQ(groups[0].hash, testing::sha256Hex(movie));
    EXPECT_EQ(groups[0].size, ByteCount{300'000});
    // One copy stays, so two of the three count: 2 * 300,000.
    EXPECT_EQ(groups[0].reclaimableBytes(), ByteCount{600'000});
}

// A German desktop: the folders are found by their own names, and the copies in "Schreibtisch" and
// "Downloads"' own name go after the one the user filed.
TEST(DuplicateFinder, LocalisedFoldersAreWalkedAndTheirDownloadsAndDesktopAreTransient) {
    TempDir home;
    // There is no entry for videos, so the fifth root keeps its default name Movies while the
    // others take the names given here.
    home.write(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                                         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                         "XDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n"
                                         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                         "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
    const std::string song = noise(5'000, 7);
    const auto downloaded = home.write("Herunterladen/a.ogg", song);
    const auto onDesktop = home.write("Schreibtisch/a.ogg", song);
    // Lies three folders deep and must still come before the copies directly inside the desktop
    // and downloads folders.
    const auto keeper = home.write("Musik/Alben/Erstes/a.ogg", song);
    const auto finder = finderFor(home);
    EXPECT_EQ(finder.roots, (std::vector<std::string>{home / "Schreibtisch", home / "Dokumente", home / "Herunterladen",
                                                      home / "Bilder", home / "Movies", home / "Musik"}));
    EXPECT_EQ(pathsOf(scanAll(finder)), (std::vector<std::vector<std::string>>{{keeper, onDesktop, downloaded}}));
}

TEST(DuplicateFinder, CopiesThatDifferFromTheFirstOfTheirClassStillFindEachOther) {
    TempDir home;
    std::string content = noise(300'000, 15);
    home.write("Documents/a", content);
    // The change is in the middle, so all three files share size, head and tail. If b and c were
    // compared only with a, both would be dropped and their own pair lost.
    content[150'000] ^= 1;
    const auto b = home.write("Documents/b", content);
    const auto c = home.write("Documents/c", content);
    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(pathsOf(groups)[0], (std::vector<std::string>{b, c}));
    EXPECT_EQ(groups[0].hash, testing::sha256Hex(content));
}

TEST(DuplicateFinder, SmallFilesAreReadOnceAndStillGroupedByTheirWholeContent) {
    TempDir home;
    const std::string small = noise(5'000, 4);
    home.write("Documents/a", small);
    home.write("Documents/b", small);
    std::string other = small;
    // Only the last byte differs, so files this small must also be judged by their entire content.
    other.back() ^= 1;
    home.write("Documents/c", other);
    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(groups[0].hash, testing::sha256Hex(small));
    EXPECT_EQ(groups[0].files.size(), 2U);
}

// Hard links share one inode, and deleting one of them frees no space, so they must not be offered
// as duplicates.
TEST(DuplicateFinder, HardLinksOfOneFileAreOneCandidate) {
    TempDir home;
    const auto original = home.write("Documents/original", noise(20'000, 5));
    // Creating a link does not create its parent folder, so Music has to exist first.
    home.dir("Music");
    fs::create_hard_link(original, home / "Music/link");
    fs::create_hard_link(original, home / "Documents/link2");
    EXPECT_TRUE(scanAll(finderFor(home)).empty());

    // A real copy beside the links forms a pair with one path of the linked file.
    home.write("Pictures/copy", noise(20'000, 5));
    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 1U);
    // Two, not four: the three linked paths count once, next to the real copy.
    EXPECT_EQ(groups[0].files.size(), 2U);
}

TEST(DuplicateFinder, CollapseKeepsTheFirstPathOfEachFile) {
    // A file is identified by device and inode together. "/c" repeats device 1, inode 7 of "/a"
    // and is dropped, while "/d" has inode 7 on device 2 and is another file.
    const std::vector<DuplicateFinder::Candidate> bucket{
        {"/a", 10, 1, 7, {}}, {"/b", 10, 1, 8, {}}, {"/c", 10, 1, 7, {}}, {"/d", 10, 2, 7, {}}};
    const auto kept = DuplicateFinder::collapseHardLinks(bucket);
    ASSERT_EQ(kept.size(), 3U);
    EXPECT_EQ(kept[0].path, "/a");
    EXPECT_EQ(kept[1].path, "/b");
    EXPECT_EQ(kept[2].path, "/d");
}

TEST(DuplicateFinder, WalkSkipsWhatIsNotTheUsersOwnFiles) {
    TempDir home;
    const std::string content = noise(2'000, 6);
    const auto kept = home.write("Documents/kept", content);
    // A folder named Library is skipped only directly below a root; deeper down, as here, it is
    // walked.
    const auto deepLibrary = home.write("Documents/Projects/Library/deep", content);
    // Exactly 1,000 bytes is accepted, while the pair of 999 bytes below must not form a group.
    const auto exact = home.write("Music/exact", noise(kMinimum, 7));
    home.write("Music/exact-copy", noise(kMinimum, 7));
    home.write("Music/short", noise(kMinimum - 1, 8));
    home.write("Music/short-copy", noise(kMinimum - 1, 8));
    // Each of these holds the same content as the kept file, so a single one walked by mistake
    // would show up in the first group. "repo/tracked" is left out because its folder contains
    // .git, and the upper-case FRAMEWORK shows that the ending is matched regardless of case.
    const auto skipped = {
        "Documents/Library/top-level",
        "Documents/repo/.git/HEAD",
        "Documents/repo/tracked",
        "Documents/a/b/node_modules/x",
        "Documents/Tool.app/Contents/x",
        "Documents/Kit.FRAMEWORK/x",
        "Pictures/Lib.photoslibrary/x",
        "Documents/.hidden",
        "Documents/.cache/x",
        "Documents/build/x",
    };
    for (const char* relative : skipped) home.write(relative, content);
    // One link lies outside the roots and one inside Downloads. Neither may be followed, as the
    // target would then be listed under a second path.
    fs::create_symlink(kept, home / "Downloads-link");
    home.dir("Downloads");
    fs::create_symlink(kept, home / "Downloads/link");

    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 2U);
    // This pair comes first because it frees 2,000 bytes and the other only 1,000.
    EXPECT_EQ(pathsOf(groups)[0], (std::vector<std::string>{kept, deepLibrary}));
    EXPECT_EQ(groups[1].files.front().path, exact);
}

TEST(DuplicateFinder, NamesThatAreNotUtf8AreFoundAgainByTheirBytes) {
    TempDir home;
    const std::string content = noise(4'000, 9);
    // The byte E9 alone is not valid UTF-8. Paths have to pass through the finder unchanged, since
    // a repaired name would no longer open the file.
    const auto latin1 = home.write("Documents/caf\xe9.bin", content);
    // An e followed by a combining accent; the name must not be turned into its composed form.
    const auto decomposed = home.write("Pictures/Cafe\xcc\x81/x.bin", content);
    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 1U);
    EXPECT_EQ(pathsOf(groups)[0], (std::vector<std::string>{latin1, decomposed}));
    EXPECT_TRUE(fs::exists(groups[0].files[0].path));
}

// Between the walk and the hashing one of three equal files changes. The finder must notice that
// it is no longer the file it listed, and still group the two that stayed the same.
TEST(DuplicateFinder, AFileThatChangedSinceTheWalkJoinsNoGroup) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    };
    const std::vector<Case> cases{
        {"truncated", [](const std::string& path) { fs::resize_file(path, 150'000); }},
        {"grown", [](const std::string& path) { fs::resize_file(path, 300'001); }},
        {"replaced",
         [](const std::string& path) {
             // Written beside it first, so the new file cannot reuse the old inode.
             std::ofstream(path + ".new", std::ios::binary) << noise(300'000, 10);
             // The new file has the same size and the same bytes as the old one but another inode,
             // so neither size nor content can give the change away.
             fs::rename(path + ".new", path);
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempDir home;
        const std::string content = noise(300'000, 10);
        home.write("Documents/a", content);
        home.write("Documents/b", content);
        const auto changed = home.write("Documents/c", content);
        std::vector<double> reported;
        const auto groups = finderFor(home).scan([] { return false; },
                                                 [&](double fraction) {
                                                     // 0.3 is reported once the walk has ended and before
                                                     // hashing starts, so the change falls exactly
                                                     // between the two. If that value were not reported,
                                                     // all three files would be grouped and the size
                                                     // check would fail.
                                                     if (fraction == 0.3) testCase.change(changed);
                                                     reported.push_back(fraction);
                                                 });
        ASSERT_EQ(groups.size(), 1U);
        EXPECT_EQ(groups[0].files.size(), 2U);
        for (const auto& file : groups[0].files) EXPECT_NE(file.path, changed);
    }
}

TEST(DuplicateFinder, AFileCutShortWhileItIsReadGivesNoOtherDigest) {
    TempDir tmp;
    // 32 MiB, large enough for the other thread to cut the file while a reading is under way.
    constexpr std::int64_t size = 32 * 1'048'576;
    const auto path = tmp.write("big", noise(size, 12));
    // Cut and grown back, the file holds its first quarter and zeros; that is all a digest may show.
    ASSERT_EQ(::truncate(path.c_str(), size / 4), 0);
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    // The reference digest: 8 MiB of noise followed by 24 MiB of zeros. Each later cut and
    // regrowth restores exactly this content.
    const auto settled = DuplicateFinder::digest(path, 0, true, size);
    ASSERT_TRUE(settled);
    std::atomic<bool> done{false};
    // Declared after the flag it reads, so it is joined before the flag is destroyed. The join
    // waits until done is set, so nothing in the loop below may leave the test early; that is why
    // the loop uses EXPECT and not ASSERT.
    std::jthread cutter([&] {
        while (!done.load()) {
            ::truncate(path.c_str(), size / 4);
            ::truncate(path.c_str(), size);
        }
    });
    for (int i = 0; i < 40; ++i) {
        const auto digest = DuplicateFinder::digest(path, 0, true, size);
        // No digest at all is an accepted answer, because the file may have been short at that
        // moment. A digest of some other mixture is not.
        EXPECT_EQ(digest.value_or(*settled), *settled);
    }
    done = true;
}

TEST(DuplicateFinder, AFileThatCannotBeReadJoinsNoGroup) {
    TempDir home;
    // The scan runs as another user, who needs to be able to list and enter the temporary home.
    fs::permissions(home.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string content = noise(3'000, 11);
    home.write("Documents/a", content);
    home.write("Documents/b", content);
    const auto locked = home.write("Documents/c", content);
    fs::permissions(locked, fs::perms::none);
    fs::permissions(home / "Documents", fs::perms::all, fs::perm_options::add);
    // Removed permissions do not stop root from reading, so the scan has to run as an unprivileged
    // user for the locked file to matter.
    const auto sizes = testing::runAsNobody([&] {
        const auto groups = scanAll(finderFor(home));
        // Only a number is handed back. With exactly one group it is the number of files in it;
        // otherwise 100 is added to the number of groups, so finding none gives 100 and cannot be
        // mistaken for a result of 2.
        return static_cast<std::int64_t>(groups.size() == 1 ? groups[0].files.size() : 100 + groups.size());
    });
    ASSERT_TRUE(sizes);
    EXPECT_EQ(*sizes, 2);
}

TEST(DuplicateFinder, ProgressAndCancellation) {
    TempDir empty;
    std::vector<double> reported;
    // Without roots there is nothing to walk or hash, yet both the end of the walk and the end of
    // the scan are reported. An empty cancel function is accepted as well.
    const DuplicateFinder noRoots{{}, ByteCount{1}};
    EXPECT_TRUE(noRoots.scan({}, [&](double f) { reported.push_back(f); }).empty());
    EXPECT_EQ(reported, (std::vector<double>{0.3, 1.0}));

    TempDir home;
    // Sizes 2,000 to 2,011 give twelve size classes of one pair each, so there are several steps
    // at which progress is reported or a cancellation can take effect.
    for (int i = 0; i < 12; ++i) {
        const std::string content = noise(static_cast<std::size_t>(2'000 + i), static_cast<std::uint32_t>(i));
        home.write("Documents/a" + std::to_string(i), content);
        home.write("Music/b" + std::to_string(i), content);
    }
    reported.clear();
    const auto all = finderFor(home).scan({}, [&](double f) { reported.push_back(f); });
    EXPECT_EQ(all.size(), 12U);
    EXPECT_EQ(reported.front(), 0.3);
    EXPECT_EQ(reported.back(), 1.0);
    EXPECT_TRUE(std::ranges::is_sorted(reported));

    // Cancelled during the walk: nothing, and still the end of progress.
    reported.clear();
    int entries = 0;
    // The predicate counts its own calls and turns true at the fourth, while the walk is still
    // going on.
    EXPECT_TRUE(finderFor(home)
                    .scan([&] { return ++entries > 3; }, [&](double f) { reported.push_back(f); })
                    .empty());
    EXPECT_EQ(reported, (std::vector<double>{0.3, 1.0}));

    // Cancelled once hashing has begun: only whole groups of finished size classes.
    std::atomic<bool> cancel{false};
    reported.clear();
    // The first report above 0.3 sets the flag, so hashing is stopped after it has begun. The flag
    // is atomic so that it can be read and set from different threads.
    const auto partial = finderFor(home).scan([&] { return cancel.load(); },
                                              [&](double f) {
                                                  reported.push_back(f);
                                                  if (f > 0.3) cancel = true;
                                              });
    EXPECT_EQ(reported.back(), 1.0);
    // How many groups are finished by then depends on timing, so the test requires only that each
    // one also appears in the full result with the same content.
    for (const auto& group : partial) EXPECT_NE(std::ranges::find(all, group), all.end());
}

TEST(DuplicateFinder, GroupsComeLargestReclaimableFirst) {
    TempDir home;
    const std::string pair = noise(10'000, 12);
    const std::string triple = noise(6'000, 13);
    home.write("Documents/pair1", pair);
    home.write("Music/pair2", pair);
    for (const char* name : {"Documents/t1", "Music/t2", "Pictures/t3"}) home.write(name, triple);
    // The triple frees 2 * 6,000 = 12,000 bytes and the pair 10,000, so the smaller files come
    // first.
    const auto groups = scanAll(finderFor(home));
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].size, ByteCount{6'000});
    EXPECT_EQ(groups[1].size, ByteCount{10'000});
}

// What a plain reading finds: every regular file of at least the minimum size below the roots (links not
// followed), one per inode, grouped by its whole content. Groups as sets of inodes with their content.
std::map<std::set<std::pair<std::uint64_t, std::uint64_t>>, std::string>
referenceGroups(const DuplicateFinder& finder) {
    // The whole content is the key, so no hash takes part in the grouping. The set of device and
    // inode pairs merges hard links into one entry.
    std::map<std::string, std::set<std::pair<std::uint64_t, std::uint64_t>>> byContent;
    // None of the finder's rules for skipped folders are applied here, so a tree compared with
    // this result must not contain any such folder.
    for (const auto& root : finder.roots) {
        std::error_code error;
        // A root that does not exist sets the error and is passed over without an exception.
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
             it.increment(error)) {
            struct stat status {};
            // lstat looks at the entry itself, so a symbolic link is not a regular file and is
            // left out.
            if (::lstat(it->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
                status.st_size < finder.minimumSize.bytes) {
                continue;
            }
            std::ifstream in(it->path(), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), {}};
            byContent[content].insert({status.st_dev, status.st_ino});
        }
    }
    std::map<std::set<std::pair<std::uint64_t, std::uint64_t>>, std::string> groups;
    for (auto& [content, inodes] : byContent) {
        // A content held by one inode is no duplicate, however many names that inode has.
        if (inodes.size() >= 2) groups[inodes] = testing::sha256Hex(content);
    }
    return groups;
}

// Classes of one size that agree on their first block, on their first 64 KiB or on their last bytes and
// differ elsewhere, copies that differ from the first of their class but match each other, hard links and
// symbolic links, at sizes on either side of each block the finder reads first.
TEST(DuplicateFinder, GroupsAgreeWithAPlainReadingOnTreesWithTraps) {
    TempDir home;
    std::uint32_t seed = 100;
    // Sizes just at and just above 4,096 and 65,536 bytes, then two for which the head is a
    // smaller part of the file.
    for (const std::size_t size : {1'000UL, 4'096UL, 4'097UL, 65'536UL, 65'537UL, 262'144UL, 300'001UL}) {
        const std::string folder = std::to_string(size) + "/";
        const std::string base = noise(size, seed++);
        const auto variant = [&](std::size_t at) {
            std::string bytes = base;
            // An offset past the end is moved to the last byte. At size 1,000 the variants for
            // 4,096, 65,536 and the last byte all change byte 999 and are therefore equal; at
            // 300,001 they are three different contents.
            bytes[std::min(at, size - 1)] ^= 0x40;
            return bytes;
        };
        // Walked first: a file that matches none of the others that agree with it at the start.
        home.write("Desktop/" + folder + "middle-alone", variant(size / 2));
        const auto original = home.write("Documents/" + folder + "copy", base);
        home.write("Music/" + folder + "copy", base);
        home.write("Pictures/" + folder + "copy", base);
        home.write("Documents/" + folder + "first-byte", variant(0));
        home.write("Documents/" + folder + "after-first-block", variant(4'096));
        home.write("Music/" + folder + "after-first-block", variant(4'096));
        home.write("Pictures/" + folder + "after-edge", variant(65'536));
        home.write("Documents/" + folder + "last-byte", variant(size - 1));
        home.write("Music/" + folder + "last-byte", variant(size - 1));
        home.write("Pictures/" + folder + "other", noise(size, seed++));
        // Its only other names are a hard link and a symbolic link, so it must not appear in any
        // group.
        const auto lonely = home.write("Music/" + folder + "lonely", noise(size, seed++));
        fs::create_hard_link(original, home / ("Pictures/" + folder + "link"));
        fs::create_hard_link(lonely, home / ("Documents/" + folder + "lonely-link"));
        home.dir("Downloads/" + folder);
        fs::create_symlink(lonely, home / ("Downloads/" + folder + "symlink"));
    }
    // More alike files than are read side by side: four contents that share their first 64 KiB.
    const std::string shared = noise(70'000, seed++);
    for (int i = 0; i < 20; ++i) {
        std::string bytes = shared;
        // Offset 69,000 lies behind the shared 65,536 bytes. The values 0 to 3 each occur in five
        // of the twenty files, which gives four groups of five.
        bytes[69'000] = static_cast<char>(i % 4);
        home.write("Movies/many/" + std::to_string(i), bytes);
    }

    DuplicateFinder finder = finderFor(home);
    // Worked out once, before the loop, so every thread count is measured against the same result.
    const auto expected = referenceGroups(finder);
    // By size: the copies, the pair changed past the first block and the pairs changed at the end, of which
    // the first is the second up to 4,097 bytes; and the four contents of the large class.
    EXPECT_EQ(expected.size(), 3U * 2U + 4U * 3U + 4U);
    // One thread takes the whole-content readings several at a time, of classes of one size or of several.
    for (const int concurrency : {1, 3}) {
        SCOPED_TRACE(concurrency);
        finder.concurrency = concurrency;
        std::map<std::set<std::pair<std::uint64_t, std::uint64_t>>, std::string> found;
        for (const auto& group : scanAll(finder)) {
            // Comparing by inode makes the check independent of which path of a hard-linked file
            // the finder kept.
            std::set<std::pair<std::uint64_t, std::uint64_t>> inodes;
            for (const auto& file : group.files) {
                struct stat status {};
                ASSERT_EQ(::lstat(file.path.c_str(), &status), 0) << file.path;
                inodes.insert({status.st_dev, status.st_ino});
            }
            EXPECT_EQ(inodes.size(), group.files.size()) << "one file twice in a group";
            found[inodes] = group.hash;
        }
        // Equality works in both directions: a missing group, an extra one, a wrong member or a
        // wrong hash makes it fail.
        EXPECT_EQ(found, expected);
    }
}

TEST(DuplicateFinder, DigestReadsWhatTheSizePromisesOrNothing) {
    TempDir tmp;
    const std::string content = noise(3'000'000, 14);
    const auto path = tmp.write("file", content);
    // With true as the third argument the second is not used as a limit and the whole file is
    // hashed; with false only the first 65,536 bytes are.
    EXPECT_EQ(DuplicateFinder::digest(path, 0, true, 3'000'000), testing::sha256Hex(content));
    EXPECT_EQ(DuplicateFinder::digest(path, 65'536, false, 3'000'000),
              testing::sha256Hex(content.substr(0, 65'536)));
    // The file is one byte longer than promised, so it is treated as changed and gives no digest.
    EXPECT_EQ(DuplicateFinder::digest(path, 0, true, 2'999'999), std::nullopt);
    EXPECT_EQ(DuplicateFinder::digest(tmp / "missing", 0, true, 0), std::nullopt);
    // A folder gives no digest, not even the digest of empty content that a size of 0 might
    // suggest.
    EXPECT_EQ(DuplicateFinder::digest(tmp.dir("folder"), 0, true, 0), std::nullopt);
    // Leading zeros must be kept: 0x0f becomes "0f", and the 30 zero bytes between the two set
    // ones give 60 digits, 64 in all.
    std::array<unsigned char, 32> bytes{};
    bytes[0] = 0x0f;
    bytes[31] = 0xa0;
    EXPECT_EQ(DuplicateFinder::hexString(bytes), "0f" + std::string(60, '0') + "a0");
}

TEST(DuplicateFinder, DefaultRootsTakeTheUsersVideosFolder) {
    TempDir home;
    // The home is still empty, so the roots are listed whether or not the folders exist.
    auto roots = DuplicateFinder::defaultRoots(home.str(), ByteCount{1'000'000});
    EXPECT_EQ(roots.minimumSize, ByteCount{1'000'000});
    EXPECT_EQ(roots.roots, (std::vector<std::string>{home / "Desktop", home / "Documents", home / "Downloads",
                                                     home / "Pictures", home / "Movies", home / "Music"}));
    // An existing Videos folder takes the place of Movies in the fifth position, and an entry in
    // user-dirs.dirs goes before both.
    home.dir("Videos");
    EXPECT_EQ(DuplicateFinder::defaultRoots(home.str(), ByteCount{1}).roots[4], home / "Videos");
    home.dir("Filme");
    home.write(".config/user-dirs.dirs", "# written by the desktop\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    EXPECT_EQ(DuplicateFinder::defaultRoots(home.str(), ByteCount{1}).roots[4], home / "Filme");
    // A folder the desktop turned off points at the home folder itself.
    home.write(".config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/\"\n");
    // Taking that entry literally would make the whole home a root, so the choice falls back to
    // the existing Videos folder.
    EXPECT_EQ(DuplicateFinder::defaultRoots(home.str(), ByteCount{1}).roots[4], home / "Videos");
}

} // namespace
} // namespace sorvane
