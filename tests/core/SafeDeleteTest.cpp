/*
 * Runs SafeDelete on real files in a temporary folder and checks both its report (removed entries,
 * freed bytes, skipped paths with reasons) and what is left on disk. In the SafeDeleteTest
 * fixture, validated() turns a name below the allowed root into the ValidatedPath that
 * SafeDelete::run takes, and at() gives the same path as text. Tests about stale paths depend on
 * the order validate, change the disk, run. The helpers measure allocated blocks and compare trees
 * without following links. The attribute and mount tests skip themselves where the system refuses
 * those operations.
 */
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <linux/fs.h>
#include <optional>
#include <sched.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/PathValidator.hpp"
#include "core/SafeDelete.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/InChild.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Reason = DeleteReport::SkipReason;
using ReasonKind = DeleteReport::SkipReason::Kind;
namespace fs = std::filesystem;

// Gives the allocated space, not the file length: st_blocks counts units of 512 bytes whatever the
// block size of the file system. The zeroed struct makes a failed lstat return 0 besides the
// recorded failure.
std::int64_t blocksOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

// What `du` counts for a path and everything below it: links not followed, a file with several names once.
std::int64_t allocatedTree(const std::string& path) {
    // The iterator leaves out the folder it starts from, so that one is counted here.
    std::int64_t total = blocksOf(path);
    std::set<ino_t> linked;
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        struct stat status {};
        if (::lstat(entry.path().c_str(), &status) != 0) continue;
        // A name counts if it is the sole one, if it is a folder, whose link count says nothing
        // about extra names, or if its inode is met for the first time. Two names of one file
        // inside the tree therefore add its blocks once.
        if (status.st_nlink < 2 || S_ISDIR(status.st_mode) || linked.insert(status.st_ino).second)
            total += static_cast<std::int64_t>(status.st_blocks) * 512;
    }
    return total;
}

// Uses lstat so that a link counts as present even when its target is gone.
bool exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Every entry below `folder` with its kind and size, links not followed: equal snapshots mean nothing
// changed.
std::set<std::string> snapshot(const std::string& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto status = entry.symlink_status();
        const bool regular = fs::is_regular_file(status);
        entries.insert(entry.path().string() + "|" + std::to_string(static_cast<int>(status.type())) + "|" +
                       (regular ? std::to_string(fs::file_size(entry.path())) : ""));
    }
    return entries;
}

// Sets or clears an inode attribute (immutable, append-only); false where the file system or rights refuse.
bool setAttribute(const std::string& path, int attribute, bool on) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOFOLLOW refuses a
    // link, so the attribute cannot end up on a link's target.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        // The current flags are read first and one bit is changed, because the set call replaces
        // the whole word and would otherwise drop the other attributes.
        flags = on ? (flags | attribute) : (flags & ~attribute);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Clears the attribute again, or the fixture folder could not be removed.
class AttributeGuard {
public:
    // Members are initialised in the order they are declared, so path_ and attribute_ must stay
    // above set_, whose initialiser uses both.
    AttributeGuard(std::string path, int attribute)
        : path_(std::move(path)), attribute_(attribute), set_(setAttribute(path_, attribute_, true)) {}
    // Undoes only what the constructor achieved. Guards are locals of a test body, so they are
    // destroyed before the fixture removes its folder.
    ~AttributeGuard() {
        if (set_)
            setAttribute(path_, attribute_, false);
    }
    // A copy would clear the attribute when it is destroyed, while the original still relies on
    // it.
    AttributeGuard(const AttributeGuard&) = delete;
    AttributeGuard& operator=(const AttributeGuard&) = delete;
    [[nodiscard]] bool isSet() const { return set_; }

private:
    std::string path_;
    int attribute_;
    bool set_;
};

} // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, which searches sorvane but not an unnamed
// namespace inside it. That is why the unnamed namespace is closed above and opened again
// afterwards.
void PrintTo(const DeleteReport& report, std::ostream* out) {
    *out << "{removed " << report.removedEntries << ", freed " << report.freedBytes << ", skipped [";
    for (const auto& skip : report.skipped) *out << skip.path << ": " << skip.reason.description() << "; ";
    *out << "]}";
}

void PrintTo(const DeleteReport::Skip& skip, std::ostream* out) {
    *out << skip.path << ": " << skip.reason.description();
}

namespace {

class SafeDeleteTest : public ::testing::Test {
protected:
    SafeDeleteTest() : root_(tmp.dir("caches")) {}

    [[nodiscard]] std::string at(std::string_view relative) const {
        return root_ + "/" + std::string(relative);
    }

    // The home is a sibling of caches, so its denied folders do not cover the allowed root. The
    // folder home does not have to exist.
    [[nodiscard]] PathValidator validator() const {
        auto policy = PathPolicy::forHome(tmp / "home").value();
        policy.allowedRoots.push_back(CanonicalPath::parse(root_).value());
        return PathValidator(std::make_shared<RealFileSystem>(), std::move(policy));
    }

    [[nodiscard]] ValidatedPath validated(std::string_view relative) const {
        const auto result = validator().validate(at(relative));
        // The failure is recorded first, for its message. value() then throws on the missing
        // result, so the test ends here instead of running a deletion on a made-up path.
        if (!result)
            ADD_FAILURE() << relative << ": " << result.error().description();
        return result.value();
    }

    // Has to be declared before root_, which the constructor builds from it.
    TempDir tmp;
    std::string root_;
};

TEST_F(SafeDeleteTest, TheRootIsNeverRemoved) {
    // Built by hand to put / straight into run(). A default CanonicalPath is the root, as the path
    // in the expected skip shows.
    const ValidatedPath rootPath{CanonicalPath{}, CanonicalPath{}, {}, 0};
    const auto report = SafeDelete{}.run(rootPath);
    EXPECT_EQ(report, (DeleteReport{0, 0, {{"/", Reason::error(EINVAL)}}}));
    EXPECT_FALSE(report.isComplete());
}

TEST_F(SafeDeleteTest, RemovesATreeWithoutFollowingLinksAndCountsFreedBytes) {
    const auto big = tmp.file("caches/app/big.bin", 100'000);
    const auto nested = tmp.file("caches/app/a/b/c/nested.bin", 9000);
    tmp.file("caches/app/empty.txt");
    tmp.dir("caches/app/a/empty-folder");
    const auto precious = tmp.file("precious/keep.txt", 50);
    fs::create_symlink(tmp / "precious", at("app/folder-link"));
    fs::create_symlink(precious, at("app/a/file-link"));
    // Opening a FIFO for reading waits for a writer, so a walk that opened every entry would hang
    // here.
    ASSERT_EQ(::mkfifo(at("app/fifo").c_str(), 0600), 0);
    // A hard link whose other name lies outside: removing this one frees nothing.
    fs::create_hard_link(precious, at("app/outside-link"));
    // Names that are not UTF-8 are found again by their bytes.
    const auto undecodable = tmp.file("caches/app/\xff\xfe-name", 4000);
    tmp.file("caches/app/\xc3(dir/inner", 10);
    // What the disk gains: the tree as `du` counts it, folders and links included, but the file whose other
    // name stays.
    const std::int64_t expectedBytes = allocatedTree(at("app")) - blocksOf(at("app/outside-link"));

    // The expected bytes had to be measured before this call, because the entries are gone after
    // it.
    const auto report = SafeDelete{}.run(validated("app"));

    EXPECT_TRUE(report.isComplete()) << report.skipped.front().path << " "
                                     << report.skipped.front().reason.description();
    // Files: big, nested, empty.txt, two links, fifo, outside-link, undecodable, inner = 9;
    // folders: app, a, b, c, empty-folder, \xc3(dir = 6.
    EXPECT_EQ(report.removedEntries, 15);
    EXPECT_EQ(report.freedBytes, expectedBytes);
    EXPECT_FALSE(exists(at("app")));
    EXPECT_TRUE(exists(precious));
    // The file had two names. A count of 1 shows that the one inside the tree went and the one
    // outside stayed.
    EXPECT_EQ(fs::hard_link_count(precious), 1U);
    EXPECT_TRUE(exists(root_));
}

TEST_F(SafeDeleteTest, ASingleFileOrLinkIsRemovedAlone) {
    const auto file = tmp.file("caches/one.log", 3000);
    const auto expected = blocksOf(file);
    EXPECT_EQ(SafeDelete{}.run(validated("one.log")), (DeleteReport{1, expected, {}}));
    EXPECT_FALSE(exists(file));

    const auto target = tmp.file("precious/target", 3000);
    // A link whose target is too long to keep in its inode has a block of its own.
    fs::create_symlink(target, at("link"));
    fs::create_symlink(target + "/" + std::string(200, 'x') + "/.." + "/..", at("long-link"));
    for (const char* link : {"link", "long-link"}) {
        // Measured on the link itself just before it goes, so the expectation does not depend on
        // how the file system stores links.
        const auto linkBytes = blocksOf(at(link));
        EXPECT_EQ(SafeDelete{}.run(validated(link)), (DeleteReport{1, linkBytes, {}})) << link;
        EXPECT_FALSE(fs::is_symlink(at(link))) << link;
    }
    EXPECT_TRUE(exists(target));

    const auto empty = tmp.dir("caches/empty");
    const auto folderBytes = blocksOf(empty);
    // Without this, the next check could pass with folder blocks left out of the count.
    EXPECT_GT(folderBytes, 0);
    EXPECT_EQ(SafeDelete{}.run(validated("empty")), (DeleteReport{1, folderBytes, {}}));
}

// Only the last link of a file frees its blocks, and a dry run, which removes nothing, must say the same.
TEST_F(SafeDeleteTest, ADryRunReportsWhatARealRunDoesAndChangesNothing) {
    const auto pairFirst = tmp.file("caches/app/pair-1", 20'000);
    tmp.dir("caches/app/sub");
    fs::create_hard_link(pairFirst, at("app/sub/pair-2"));
    const auto triple = tmp.file("caches/app/triple-1", 30'000);
    fs::create_hard_link(triple, at("app/triple-2"));
    fs::create_hard_link(triple, tmp / "outside-triple");
    const auto single = tmp.file("caches/app/sub/deeper/single", 5000);
    tmp.dir("caches/app/sub/deeper/too-deep/x");
    // Both names of the pair go, so its blocks count once. The triple keeps its outside name and
    // frees nothing. No folder blocks are added, because the folder that is too deep keeps app,
    // sub and deeper in place.
    const std::int64_t expectedBytes = blocksOf(pairFirst) + blocksOf(single);

    const auto target = validated("app");
    const auto before = snapshot(tmp.str());
    // Depth is counted from the target: app is 0, sub 1, deeper 2. Files in deeper still go, while
    // too-deep would be level 3 and is kept whole.
    const SafeDelete dry(true, 2);
    const auto dryReport = dry.run(target);
    EXPECT_EQ(snapshot(tmp.str()), before);

    const auto realReport = SafeDelete(false, 2).run(target);
    // The dry run has to predict hard links as well: after pair-1 is passed it must treat pair-2
    // as the last name, though nothing was unlinked.
    EXPECT_EQ(dryReport, realReport);
    EXPECT_EQ(realReport.freedBytes, expectedBytes);
    ASSERT_EQ(realReport.skipped.size(), 1U);
    EXPECT_EQ(realReport.skipped[0],
              (DeleteReport::Skip{at("app/sub/deeper/too-deep"), ReasonKind::tooDeep}));
    EXPECT_TRUE(exists(at("app/sub/deeper/too-deep/x")));
    EXPECT_FALSE(exists(at("app/triple-1")));
    EXPECT_TRUE(exists(tmp / "outside-triple"));
}

TEST_F(SafeDeleteTest, APathThatChangedSinceValidationIsLeftAlone) {
    const auto precious = tmp.file("precious/keep.txt", 10);

    tmp.file("caches/replaced", 10);
    const auto replaced = validated("replaced");
    // Made before the old one goes, so the new file cannot reuse its inode number.
    tmp.file("caches/replacement", 10);
    // The validated name now leads to another inode. The path is the same text as before, so
    // identity is the only thing that tells the two apart.
    fs::rename(at("replacement"), at("replaced"));

    tmp.file("caches/deleted");
    const auto deleted = validated("deleted");
    fs::remove(at("deleted"));

    tmp.file("caches/parent/keep.txt");
    const auto parentSwapped = validated("parent/keep.txt");
    // The old path now runs through a link into precious, which holds a file of the same name, so
    // a lookup by name would hit the wrong keep.txt.
    fs::rename(at("parent"), tmp / "moved-parent");
    fs::create_symlink(tmp / "precious", at("parent"));

    tmp.dir("caches/kind");
    const auto kindChanged = validated("kind");
    // Here the name changes from a folder to a file. The new file may reuse the inode number, so
    // the kind has to be compared as well.
    fs::remove(at("kind"));
    tmp.file("caches/kind");

    for (const auto* target : {&replaced, &deleted, &parentSwapped, &kindChanged}) {
        const auto report = SafeDelete{}.run(*target);
        // A path that is already gone is reported as changed too, not as a success with nothing to
        // do.
        EXPECT_EQ(report, (DeleteReport{0, 0, {{target->path.description(), ReasonKind::changedSinceScan}}}))
            << target->path;
    }
    EXPECT_TRUE(exists(at("replaced")));
    EXPECT_TRUE(exists(precious));
    EXPECT_TRUE(exists(at("kind")));
}

// The attacker owns a folder inside a cache and swaps things while the root helper walks it.
TEST_F(SafeDeleteTest, SwapsDuringTheWalkNeverReachOutside) {
    const auto precious = tmp.file("precious/keep.txt", 10);
    const auto decoy = tmp.file("decoy/keep.txt", 10);
    const auto before = snapshot(tmp / "precious");

    const struct {
        std::string name;
        // Which folder entry (counted from the validated folder, 1) triggers the swap.
        int atEntry;
        std::function<void(const std::string& victim)> swap;
        DeleteReport::Skip expected;
    } cases[] = {
        {"link-before-parent-open",
         0,
         [&](const std::string& victim) {
             fs::rename(victim, victim + ".away");
             fs::create_symlink(tmp / "precious", victim);
         },
         {at("link-before-parent-open"), ReasonKind::changedSinceScan}},
        {"link-after-identity-check",
         1,
         [&](const std::string& victim) {
             fs::rename(victim, victim + ".away");
             fs::create_symlink(tmp / "precious", victim);
         },
         {at("link-after-identity-check"), ReasonKind::changedSinceScan}},
        {"folder-after-identity-check",
         1,
         [&](const std::string& victim) {
             fs::rename(victim, victim + ".away");
             // A real folder takes the place of the victim, so refusing links is not enough; the
             // opened folder has to be compared with the validated one. The decoy is moved away by
             // this, so just one case can use it.
             fs::rename(tmp / "decoy", victim);
         },
         {at("folder-after-identity-check"), ReasonKind::changedSinceScan}},
        {"link-deep-in-the-walk",
         3,
         [&](const std::string& victim) {
             fs::rename(victim + "/a/b", victim + "/a/b.away");
             fs::create_symlink(tmp / "precious", victim + "/a/b");
         },
         {at("link-deep-in-the-walk/a/b"), Reason::error(ENOTDIR)}},
    };
    for (const auto& c : cases) {
        const std::string victim = at(c.name);
        tmp.file("caches/" + c.name + "/a/b/keep.txt", 10);
        // Two hooks give the moments for a swap. beforeRemove stands for entry 0, and the calls of
        // isCancelled, made on entering folders, count from 1. In the deep case the victim is 1, a
        // is 2 and b is 3, so b is swapped at the moment it is entered.
        int entered = 0;
        SafeDelete deleter;
        deleter.beforeRemove = [&](const CanonicalPath&) {
            if (c.atEntry == 0)
                c.swap(victim);
        };
        deleter.isCancelled = [&] {
            if (++entered == c.atEntry)
                c.swap(victim);
            // The answer is always no; the function serves as a hook, and the walk must go on
            // after the swap.
            return false;
        };
        // The argument is evaluated before run() starts, so each swap happens after validation.
        const auto report = deleter.run(validated(c.name));
        ASSERT_FALSE(report.skipped.empty()) << c.name;
        EXPECT_EQ(report.skipped.front(), c.expected) << c.name;
        EXPECT_EQ(snapshot(tmp / "precious"), before) << c.name;
    }
    EXPECT_TRUE(exists(precious));
    // The swapped-in folder must keep its contents, even though it now sits at the path that was
    // to be deleted.
    EXPECT_TRUE(exists(at("folder-after-identity-check/keep.txt")));
}

TEST_F(SafeDeleteTest, LockedEntriesStayWithTheFoldersAboveThem) {
    tmp.file("caches/app/loose.txt", 10);
    tmp.file("caches/app/sub/locked.txt", 10);
    tmp.file("caches/app/sub/\xff-appending", 10);
    tmp.file("caches/app/frozen/inner.txt", 10);
    const AttributeGuard locked(at("app/sub/locked.txt"), FS_IMMUTABLE_FL);
    // The first attribute serves as a probe. Where it can be set, the other two must succeed as
    // well, so they are asserted.
    if (!locked.isSet())
        GTEST_SKIP() << "this file system cannot mark files immutable";
    const AttributeGuard appendOnly(at("app/sub/\xff-appending"), FS_APPEND_FL);
    // inner.txt is not locked itself, but entries of an immutable folder cannot be removed. The
    // folder is reported once, without a skip for the file inside.
    const AttributeGuard frozen(at("app/frozen"), FS_IMMUTABLE_FL);
    ASSERT_TRUE(appendOnly.isSet() && frozen.isSet());

    const auto report = SafeDelete{}.run(validated("app"));
    const std::vector<DeleteReport::Skip> expected{
        {at("app/sub/locked.txt"), ReasonKind::immutable},
        {at("app/sub/\xef\xbf\xbd-appending"), ReasonKind::immutable},
        {at("app/frozen"), ReasonKind::immutable},
    };
    // Equal size plus a search for each distinct entry compares the lists without regard to order,
    // since folders are not read in a fixed order. app and app/sub stay as well but get no skip of
    // their own.
    EXPECT_EQ(report.skipped.size(), expected.size());
    for (const auto& skip : expected) {
        EXPECT_NE(std::ranges::find(report.skipped, skip), report.skipped.end()) << skip.path;
    }
    EXPECT_EQ(report.removedEntries, 1); // loose.txt
    EXPECT_FALSE(report.isComplete());
    EXPECT_FALSE(exists(at("app/loose.txt")));
    EXPECT_TRUE(exists(at("app/sub/locked.txt")));
    EXPECT_TRUE(exists(at("app/frozen/inner.txt")));

    // The validator refuses a locked path outright.
    EXPECT_EQ(validator().validate(at("app/sub/locked.txt")).error().kind, PathRejection::Kind::immutable);
}

TEST_F(SafeDeleteTest, DepthLimitKeepsDeeperFoldersWhole) {
    tmp.file("caches/shallow/file.txt");
    tmp.file("caches/shallow/sub/file.txt");
    // Limit 0 still enters the target and removes its own files, here one empty file and so 0
    // bytes. The target stays because sub is in it.
    EXPECT_EQ(SafeDelete(false, 0).run(validated("shallow")),
              (DeleteReport{1, 0, {{at("shallow/sub"), ReasonKind::tooDeep}}}));
    EXPECT_TRUE(exists(at("shallow/sub/file.txt")));

    // 130 levels: folders down to level 128 are entered, level 129 is kept with what lies below it.
    std::string relative = "deep";
    for (int level = 1; level <= 130; ++level)
        relative += "/d";
    tmp.file("caches/" + relative + "/bottom.txt");
    std::string level128 = "deep";
    for (int level = 1; level <= 128; ++level)
        level128 += "/d";
    // Lies in the last folder that is still entered, so it is the one entry that can go.
    tmp.file("caches/" + level128 + "/at-128.txt");

    // No limit is passed, so this pins the default of 128.
    const auto report = SafeDelete{}.run(validated("deep"));
    EXPECT_EQ(report.skipped, (std::vector<DeleteReport::Skip>{{at(level128 + "/d"), ReasonKind::tooDeep}}));
    EXPECT_EQ(report.removedEntries, 1);
    EXPECT_FALSE(exists(at(level128 + "/at-128.txt")));
    EXPECT_TRUE(exists(at(relative + "/bottom.txt")));
}

TEST_F(SafeDeleteTest, CancellationIsAskedOnEnteringFolders) {
    tmp.file("caches/folder/file.txt");
    tmp.file("caches/lone.txt", 10);
    SafeDelete cancelled;
    cancelled.isCancelled = [] { return true; };
    EXPECT_EQ(cancelled.run(validated("folder")),
              (DeleteReport{0, 0, {{at("folder"), ReasonKind::cancelled}}}));
    EXPECT_TRUE(exists(at("folder/file.txt")));
    // A lone file involves no folder to enter, so it is removed although the answer would be to
    // cancel.
    EXPECT_EQ(cancelled.run(validated("lone.txt")).removedEntries, 1);

    // Cancelled after entering: the entered folder's files still go, its sub-folders are kept.
    tmp.file("caches/tree/a.txt");
    tmp.file("caches/tree/sub/b.txt");
    int asked = 0;
    SafeDelete later;
    // The first question comes on entering tree and is answered no, the second on entering sub and
    // is answered yes.
    later.isCancelled = [&] { return ++asked > 1; };
    const auto report = later.run(validated("tree"));
    EXPECT_EQ(report, (DeleteReport{1, 0, {{at("tree/sub"), ReasonKind::cancelled}}}));
    EXPECT_FALSE(exists(at("tree/a.txt")));
    EXPECT_TRUE(exists(at("tree/sub/b.txt")));
}

TEST_F(SafeDeleteTest, WhatOthersMayNotTouchIsReportedWithItsErrno) {
    // The other user needs search rights here, or both runs would fail before they reach their
    // targets.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    tmp.file("caches/rootowned/file.txt");
    tmp.file("caches/shared/mine.txt");
    tmp.file("caches/shared/private/secret.txt");
    // Removing a name takes write access to its folder, not to the file. Handing shared to id
    // 65534 lets the child remove mine.txt, which still has its old owner.
    ASSERT_EQ(::chown(at("shared").c_str(), 65534, 65534), 0);
    fs::permissions(at("shared/private"), fs::perms::owner_all);
    // Both paths are validated before the change of user, so the child tests the deletion alone.
    const auto rootOwned = validated("rootowned");
    const auto shared = validated("shared");

    // The child returns just a number: 1 and 2 name the step that went wrong, 0 means both reports
    // matched.
    const auto code = testing::runAsNobody([&]() -> std::int64_t {
        const auto first = SafeDelete{}.run(rootOwned);
        // This folder can be entered and read but not written to, so the unlink is what fails and
        // the skip names the file. Below, private cannot be opened at all, so there the folder is
        // named.
        if (first != DeleteReport{0, 0, {{at("rootowned/file.txt"), Reason::error(EACCES)}}})
            return 1;
        const auto second = SafeDelete{}.run(shared);
        if (second.removedEntries != 1 ||
            second.skipped !=
                std::vector<DeleteReport::Skip>{{at("shared/private"), Reason::error(EACCES)}}) {
            return 2;
        }
        return 0;
    });
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(exists(at("rootowned/file.txt")));
    EXPECT_FALSE(exists(at("shared/mine.txt")));
    EXPECT_TRUE(exists(at("shared/private/secret.txt")));
}

// Mounts happen in a private mount namespace of a child, so nothing leaks into the machine.
TEST_F(SafeDeleteTest, NeverEntersAnotherMountBelowTheTarget) {
    tmp.file("caches/app/loose.txt");
    tmp.dir("caches/app/tmpfs");
    tmp.dir("caches/app/bound");
    tmp.file("elsewhere/keep.txt");
    const std::string app = at("app");
    const std::string elsewhere = tmp / "elsewhere";
    const auto checker = validator();

    // Kept apart from the codes 1 to 5 of the checks, so the parent can tell a system without
    // mount rights from a failed check.
    constexpr std::int64_t kCannotMount = 100;
    const auto code = testing::runInChild([] { return true; }, [&]() -> std::int64_t {
        if (::unshare(CLONE_NEWNS) != 0)
            return kCannotMount;
        // A new namespace can still share mount events with the one it came from. Making
        // everything private first keeps the two mounts below inside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return kCannotMount;
        if (::mount("tmpfs", (app + "/tmpfs").c_str(), "tmpfs", 0, nullptr) != 0)
            return kCannotMount;
        // The source is in the same temporary folder as the target, so the device number does not
        // give this mount away.
        if (::mount(elsewhere.c_str(), (app + "/bound").c_str(), nullptr, MS_BIND, nullptr) != 0) {
            return kCannotMount;
        }
        // Written after the mount, so the file lands on the tmpfs and not in the folder it covers.
        tmp.write("caches/app/tmpfs/on-tmpfs.txt", "x");

        if (checker.validate(app + "/tmpfs/on-tmpfs.txt").error().kind != PathRejection::Kind::crossDevice) {
            return 1;
        }
        // A bind mount keeps the device number; only the mount id tells it.
        if (checker.validate(app + "/bound/keep.txt").error().kind != PathRejection::Kind::crossDevice)
            return 2;
        const auto target = checker.validate(app);
        if (!target)
            return 3;
        const auto report = SafeDelete{}.run(*target);
        const std::vector<DeleteReport::Skip> expected{{app + "/tmpfs", ReasonKind::crossDevice},
                                                       {app + "/bound", ReasonKind::crossDevice}};
        // loose.txt is the single removal: both mount points stay, and so does app, which holds
        // them. The order of the two skips is not fixed.
        if (report.removedEntries != 1 || report.skipped.size() != 2 ||
            std::ranges::find(report.skipped, expected[0]) == report.skipped.end() ||
            std::ranges::find(report.skipped, expected[1]) == report.skipped.end()) {
            return 4;
        }
        if (!exists(app + "/tmpfs/on-tmpfs.txt") || !exists(app + "/bound/keep.txt"))
            return 5;
        return 0;
    });
    ASSERT_TRUE(code);
    if (*code == kCannotMount)
        GTEST_SKIP() << "mounts are not possible here";
    EXPECT_EQ(*code, 0);
    // The mounts existed in the child alone, but the deletion reached the shared disk, so the
    // parent sees loose.txt gone and the bind source untouched.
    EXPECT_TRUE(exists(elsewhere + "/keep.txt"));
    EXPECT_FALSE(exists(app + "/loose.txt"));
}

// An error reason prints its errno as a bare number, the others print the name of their kind.
TEST(DeleteReport, SkipReasonTextForms) {
    EXPECT_EQ(Reason::error(13).description(), "error(13)");
    EXPECT_EQ(Reason(ReasonKind::changedSinceScan).description(), "changedSinceScan");
    EXPECT_EQ(Reason(ReasonKind::tooDeep).description(), "tooDeep");
}

} // namespace
} // namespace sorvane
