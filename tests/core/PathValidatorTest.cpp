/*
 * Exercises the decisions of PathValidator in order: parsing, denied paths, allowed roots and then
 * file status, with the PathRejection expected for each outcome. Many of the rules run against
 * FakeFileSystem, which answers from maps of prepared entries and errors and counts its status
 * calls. The PathValidatorOnDisk tests use RealFileSystem in a temporary folder for inode
 * identity, symbolic links, Unicode name forms and access rights. Both groups take their policy
 * from policyWithRoots, which adds allowed roots to the policy of one home. The last test fixes
 * the text forms of the rejections.
 */
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>

#include "core/PathValidator.hpp"
#include "core/Unicode.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
using Kind = PathRejection::Kind;
namespace fs = std::filesystem;

// Status answers for paths that cannot be made on this machine (flags, devices, mount ids, errors).
class FakeFileSystem final : public FileSystem {
public:
    // With foldCase, paths are lowercased both when stored and when looked up, which imitates a
    // disk that ignores case: an entry added as /a/b/c also answers for /A/b/c.
    explicit FakeFileSystem(bool foldCase = false) : foldCase_(foldCase) {}

    void add(const std::string& path, FileStat stat) { entries_[key(path)] = stat; }
    void fail(const std::string& path, FileSystemError error) { errors_[key(path)] = std::move(error); }
    // The mount id stays at the default of FileStat, so entries that need a particular mount go
    // through add() instead.
    void folder(const std::string& path, std::uint64_t inode, std::uint64_t device = 1) {
        add(path, {.kind = FileKind::directory, .device = device, .inode = inode, .linkCount = 2});
    }
    [[nodiscard]] int calls() const { return calls_; }

    std::expected<FileStat, FileSystemError> stat(const std::string& path) const override {
        // Counted before any lookup, so calls that end in an error count as well and a total of
        // zero proves that nothing was asked.
        ++calls_;
        // A prepared error wins over an entry stored for the same path.
        if (const auto error = errors_.find(key(path)); error != errors_.end())
            return std::unexpected(error->second);
        if (const auto entry = entries_.find(key(path)); entry != entries_.end())
            return entry->second;
        // Whatever was not prepared is missing, so a test has to add the folders above its path
        // too. The tests add no entry for / and still get paths accepted, so the validator must
        // not depend on a status for it.
        return std::unexpected(FileSystemError{FileSystemError::Kind::notFound, path, ENOENT});
    }
    std::expected<std::vector<std::string>, FileSystemError>
    listDirectory(const std::string&) const override {
        // An empty listing is enough here, because the expectations of these tests rest on status
        // answers.
        return std::vector<std::string>{};
    }

private:
    std::string key(const std::string& path) const { return foldCase_ ? unicode::lowercased(path) : path; }

    bool foldCase_;
    std::map<std::string, FileStat> entries_;
    std::map<std::string, FileSystemError> errors_;
    // Mutable because stat() is const in the FileSystem interface and still has to count.
    mutable int calls_ = 0;
};

// Roots are appended in the order given, which matters when two of them compare equal. A home or
// root that does not parse makes value() throw, so a mistyped literal ends the test instead of
// weakening the policy.
PathPolicy policyWithRoots(std::initializer_list<std::string_view> roots,
                           PathPlatform platform = PathPlatform::gnuLinux) {
    auto policy = PathPolicy::forHome("/home/alice", platform).value();
    for (const auto root : roots)
        policy.allowedRoots.push_back(CanonicalPath::parse(root, platform).value());
    return policy;
}

TEST(PathValidator, PolicyAndRootRefusalsComeBeforeAnyStatusCall) {
    // The fake is left empty on purpose: a validator that asked for a status too early would get
    // notFound and miss the expected rejection.
    auto files = std::make_shared<FakeFileSystem>();
    const PathValidator validator(files, policyWithRoots({"/data/caches", "/var/cache"}));
    const struct {
        std::string text;
        PathRejection rejection;
    } cases[] = {
        {"", PathRejection::invalid(CanonicalPath::ParseError::empty)},
        {"data/caches/x", PathRejection::invalid(CanonicalPath::ParseError::relative)},
        {"/data/caches/../x", PathRejection::invalid(CanonicalPath::ParseError::dotComponent)},
        {"/etc/passwd", PathRejection::denied(CanonicalPath::parse("/etc").value())},
        {"/home/alice/.ssh/id_rsa", PathRejection::denied(CanonicalPath::parse("/home/alice/.ssh").value())},
        {"/var/cache",
         PathRejection::denied(CanonicalPath::parse("/var/cache").value())}, // denied before root
        {"/data/caches", PathRejection(Kind::isAllowedRoot)},
        {"//data//caches/", PathRejection(Kind::isAllowedRoot)},
        {"/data/other/x", PathRejection(Kind::outsideAllowedRoots)},
        {"/data/Caches/x",
         PathRejection(Kind::outsideAllowedRoots)}, // another folder on a case-sensitive disk
        {"/data", PathRejection(Kind::outsideAllowedRoots)},
    };
    for (const auto& [text, rejection] : cases) {
        const auto result = validator.validate(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), rejection) << text << ": " << result.error().description();
    }
    // Together with the rows above this fixes the order of checks: text and policy decide first,
    // and the disk is not touched for a path they refuse.
    EXPECT_EQ(files->calls(), 0);

    // An empty root list allows nothing; it does not mean that there is no restriction.
    const PathValidator withoutRoots(files, policyWithRoots({}));
    EXPECT_EQ(withoutRoots.validate("/data/caches/x").error().kind, Kind::outsideAllowedRoots);
}

TEST(PathValidator, TheDeepestRootWinsAndTheEarlierOfEqualRoots) {
    // Folding lets the spellings /a/b, /a/B and /A/b reach the same entry with inode 11, so a root
    // and the matching part of a path are one folder on this fake disk.
    auto files = std::make_shared<FakeFileSystem>(/*foldCase=*/true);
    files->folder("/a", 10);
    files->folder("/a/b", 11);
    files->folder("/a/b/c", 12);

    // /a/b/c lies below both roots. The longer one, /a/b, must be chosen although /a stands first
    // in the list.
    const PathValidator nested(files, policyWithRoots({"/a", "/a/b"}));
    const auto deepest = nested.validate("/a/b/c");
    ASSERT_TRUE(deepest) << deepest.error().description();
    EXPECT_EQ(deepest->root.description(), "/a/b");
    // The stat belongs to the validated path, inode 12, and not to its root, inode 11. The device
    // on the next line is that of the root.
    EXPECT_EQ(deepest->stat.inode, 12U);
    EXPECT_EQ(deepest->rootDevice, 1U);

    // On macOS keys fold case: both roots are the same folder and the earlier spelling is kept.
    const PathValidator twice(files, policyWithRoots({"/a/B", "/a/b"}, PathPlatform::macOS),
                              PathPlatform::macOS);
    // Each result keeps its own spelling: the root is reported as /a/B, the way the policy lists
    // it first, and the path as /A/b/c, the way the caller wrote it.
    const auto first = twice.validate("/A/b/c");
    ASSERT_TRUE(first) << first.error().description();
    EXPECT_EQ(first->root.description(), "/a/B");
    EXPECT_EQ(first->path.description(), "/A/b/c");
}

TEST(PathValidator, StatusAnswersDecideTheRest) {
    auto files = std::make_shared<FakeFileSystem>();
    files->folder("/r", 1);
    // The allowed root is on mount 20. Entries such as /r/c/link leave the mount id at its default
    // and are accepted all the same, so a default id must not be taken for a different mount.
    files->add("/r/c", {.kind = FileKind::directory, .device = 1, .inode = 2, .mountId = 20});
    files->folder("/r/c/m", 3, /*device=*/7);
    // This file shares device 7 with its parent, so comparing the two would show nothing. The
    // crossing appears against the root, which is on device 1.
    files->add("/r/c/m/x", {.kind = FileKind::file, .device = 7, .inode = 4});
    // Carries the 0x2 bit that makes /r/c/user immutable and 0x80000 as well. The expected
    // sipProtected shows that the second bit takes precedence when both are set.
    files->add("/r/c/both", {.kind = FileKind::file, .device = 1, .inode = 5, .flags = 0x80000 | 0x2});
    files->add("/r/c/user", {.kind = FileKind::file, .device = 1, .inode = 6, .flags = 0x2});
    files->add("/r/c/system", {.kind = FileKind::file, .device = 1, .inode = 7, .flags = 0x20000});
    files->add("/r/c/other", {.kind = FileKind::file, .device = 2, .inode = 8});
    // Just the folder has an answer, an error. The expected rejection for /r/c/locked/x names
    // /r/c/locked, so the walk has to stop at the first component that fails instead of going on
    // to x, which would be notFound.
    files->fail("/r/c/locked", {FileSystemError::Kind::permissionDenied, "/r/c/locked", EACCES});
    files->fail("/r/c/odd", {FileSystemError::Kind::other, "/r/c/odd", EIO});
    files->add("/r/c/link", {.kind = FileKind::symlink, .device = 1, .inode = 9});
    // Same device, other mount: a bind mount of the root's own file system.
    files->add("/r/c/bound", {.kind = FileKind::directory, .device = 1, .inode = 10, .mountId = 21});
    files->add("/r/c/bound/x", {.kind = FileKind::file, .device = 1, .inode = 11, .mountId = 21});
    // The counterpart to /r/c/bound/x: the same device, but mount 20 like the root, so this one
    // has to pass.
    files->add("/r/c/plain", {.kind = FileKind::file, .device = 1, .inode = 12, .mountId = 20});

    const PathValidator validator(files, policyWithRoots({"/r/c"}));
    const struct {
        std::string text;
        PathRejection rejection;
    } cases[] = {
        {"/r/c/missing", PathRejection(Kind::notFound)},
        {"/r/c/missing/x", PathRejection(Kind::notFound)},
        {"/r/c/m/x", PathRejection(Kind::crossDevice)},
        {"/r/c/m", PathRejection(Kind::crossDevice)},
        {"/r/c/other", PathRejection(Kind::crossDevice)},
        {"/r/c/bound", PathRejection(Kind::crossDevice)},
        {"/r/c/bound/x", PathRejection(Kind::crossDevice)},
        {"/r/c/both", PathRejection(Kind::sipProtected)},
        {"/r/c/user", PathRejection(Kind::immutable)},
        {"/r/c/system", PathRejection(Kind::immutable)},
        {"/r/c/locked",
         PathRejection::unreadable({FileSystemError::Kind::permissionDenied, "/r/c/locked", EACCES})},
        {"/r/c/locked/x",
         PathRejection::unreadable({FileSystemError::Kind::permissionDenied, "/r/c/locked", EACCES})},
        {"/r/c/odd", PathRejection::unreadable({FileSystemError::Kind::other, "/r/c/odd", EIO})},
        {"/r/c/link/x", PathRejection::symlinkComponent(CanonicalPath::parse("/r/c/link").value())},
    };
    for (const auto& [text, rejection] : cases) {
        const auto result = validator.validate(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error(), rejection) << text << ": " << result.error().description();
    }
    // A link in the last position is accepted and described by its own status, not by that of its
    // target. The same link in the middle of a path, as in /r/c/link/x, is refused.
    const auto link = validator.validate("/r/c/link");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->stat.kind, FileKind::symlink);
    EXPECT_TRUE(validator.validate("/r/c/plain"));

    // A root that is allowed but absent gives notFound, not outsideAllowedRoots, because the
    // policy itself has no objection to the path.
    const PathValidator missingRoot(files, policyWithRoots({"/r/gone"}));
    EXPECT_EQ(missingRoot.validate("/r/gone/x").error().kind, Kind::notFound);
}

// GoogleTest builds a new fixture for each test, so every test starts with a temporary folder of
// its own. The allowed root must be absolute, which paths built from tmp are.
class PathValidatorOnDisk : public ::testing::Test {
protected:
    PathValidator validatorFor(const std::string& root) const {
        return PathValidator(std::make_shared<RealFileSystem>(), policyWithRoots({root}));
    }
    TempDir tmp;
};

TEST_F(PathValidatorOnDisk, AcceptsARealEntryWithItsIdentity) {
    const auto file = tmp.file("caches/app/data.bin", 5000);
    const auto result = validatorFor(tmp / "caches").validate(tmp / "caches/app");
    ASSERT_TRUE(result) << result.error().description();
    struct stat status {};
    ASSERT_EQ(::lstat((tmp / "caches/app").c_str(), &status), 0);
    // The inode is that of the path while rootDevice is that of the root. Both lie in one
    // temporary folder, so a single lstat gives the expected value for each.
    EXPECT_EQ(result->stat.inode, status.st_ino);
    EXPECT_EQ(result->stat.kind, FileKind::directory);
    EXPECT_EQ(result->rootDevice, status.st_dev);
    EXPECT_EQ(result->root.description(), tmp / "caches");
    EXPECT_NE(result->stat.mountId, 0U);
}

TEST_F(PathValidatorOnDisk, RefusesALinkInEveryPositionAboveThePath) {
    tmp.file("real/caches/app/x");
    tmp.file("caches/inner/app/x");
    fs::create_symlink(tmp / "real", tmp / "up");                              // above the root
    fs::create_symlink(tmp / "real/caches", tmp / "rootlink");                 // the root itself
    fs::create_symlink(tmp / "caches/inner", tmp / "caches/between");          // between root and path
    fs::create_symlink(tmp / "real/caches/app/x", tmp / "caches/inner/final"); // the path itself: accepted

    // The field link is the component that the rejection has to name. For up/caches/app that is
    // up, which lies above the allowed root, so the walk cannot start at the root.
    const struct {
        std::string root;
        std::string path;
        std::string link;
    } cases[] = {
        {tmp / "up/caches", tmp / "up/caches/app", tmp / "up"},
        {tmp / "rootlink", tmp / "rootlink/app", tmp / "rootlink"},
        {tmp / "caches", tmp / "caches/between/app/x", tmp / "caches/between"},
    };
    for (const auto& c : cases) {
        const auto result = validatorFor(c.root).validate(c.path);
        ASSERT_FALSE(result) << c.path;
        EXPECT_EQ(result.error(), PathRejection::symlinkComponent(CanonicalPath::parse(c.link).value()))
            << result.error().description();
    }
    // The link final is the last component and is accepted as a link, although its target lies
    // outside the allowed root.
    const auto final = validatorFor(tmp / "caches").validate(tmp / "caches/inner/final");
    ASSERT_TRUE(final);
    EXPECT_EQ(final->stat.kind, FileKind::symlink);
}

// ext4 keeps a composed and a decomposed name apart: the key says "same root", the disk says otherwise.
TEST_F(PathValidatorOnDisk, ANameThatOnlyComparesEqualToTheRootIsAnotherFolder) {
    // The same visible name in two encodings: é as the single character U+00E9, and e followed by
    // the combining accent U+0301.
    const std::string composed = "caf\xc3\xa9";
    const std::string decomposed = "cafe\xcc\x81";
    tmp.file(composed + "/x");
    tmp.file(decomposed + "/x");
    const auto validator = validatorFor(tmp / composed);
    EXPECT_TRUE(validator.validate(tmp / composed + "/x"));
    // Going by the comparison key this path is inside the root, but its bytes lead to the other
    // folder, so the name alone must not decide.
    EXPECT_EQ(validator.validate(tmp / decomposed + "/x").error().kind, Kind::outsideAllowedRoots);

    // Written in the other form with only one folder on disk, the path names nothing.
    tmp.file("only\xc3\xa9/x");
    // The root exists here, but the spelling in the path finds no entry, so the answer is notFound
    // where the case with two folders gave outsideAllowedRoots.
    EXPECT_EQ(validatorFor(tmp / "only\xc3\xa9").validate(tmp / "onlye\xcc\x81/x").error().kind,
              Kind::notFound);
}

TEST_F(PathValidatorOnDisk, AFolderWithoutSearchRightIsUnreadableForOthers) {
    tmp.file("caches/locked/x");
    // The child runs as another user and has to pass through the temporary folder. Without search
    // rights here it would already fail above the folder that is meant to fail.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
    // Owner rights alone: another user can still read the status of locked from its parent, but
    // not that of x inside it. That is why the expected error names x and not the folder.
    fs::permissions(tmp / "caches/locked", fs::perms::owner_all);
    const auto validator = validatorFor(tmp / "caches");
    const std::string target = tmp / "caches/locked/x";
    // A number is what comes back from the child, so the verdict is packed into one: -1 for an
    // accepted path, 0 for a refusal of the wrong kind, 1 for the expected refusal with its path.
    const auto kind = testing::runAsNobody([&] {
        const auto result = validator.validate(target);
        if (result)
            return std::int64_t{-1};
        const auto& error = result.error();
        const bool matches = error.kind == Kind::unreadable && error.fileSystemError &&
                             error.fileSystemError->kind == FileSystemError::Kind::permissionDenied &&
                             error.fileSystemError->path == target;
        return std::int64_t{matches ? 1 : 0};
    });
    ASSERT_TRUE(kind);
    EXPECT_EQ(*kind, 1);
}

// Paths inside a file system error are quoted, with quotes and backslashes escaped, while those of
// denied and symlinkComponent stand bare. The form for other adds the errno, and EIO is 5 on
// Linux. A byte that is not UTF-8, such as \xff, appears as U+FFFD, so the text cannot be turned
// back into the path.
TEST(PathRejection, TextFormsNameTheCaseAndItsPayload) {
    const struct {
        PathRejection rejection;
        std::string text;
    } cases[] = {
        {PathRejection(Kind::notFound), "notFound"},
        {PathRejection(Kind::outsideAllowedRoots), "outsideAllowedRoots"},
        {PathRejection(Kind::crossDevice), "crossDevice"},
        {PathRejection::denied(CanonicalPath::parse("/etc").value()), "denied(/etc)"},
        {PathRejection::symlinkComponent(CanonicalPath::parse("/a/b").value()), "symlinkComponent(/a/b)"},
        {PathRejection::invalid(CanonicalPath::ParseError::relative),
         "invalid(PathSafety.CanonicalPath.ParseError.relative)"},
        {PathRejection::unreadable({FileSystemError::Kind::permissionDenied, "/x", EACCES}),
         "unreadable(SorvaneCore.FileSystemError.permissionDenied(\"/x\"))"},
        {PathRejection::unreadable({FileSystemError::Kind::other, "/a \"b\"\\c", EIO}),
         "unreadable(SorvaneCore.FileSystemError.other(\"/a \\\"b\\\"\\\\c\", errno: 5))"},
        {PathRejection::denied(CanonicalPath::parse("/a/\xff").value()), "denied(/a/\xef\xbf\xbd)"},
    };
    for (const auto& [rejection, text] : cases)
        EXPECT_EQ(rejection.description(), text);
}

} // namespace
} // namespace sorvane
