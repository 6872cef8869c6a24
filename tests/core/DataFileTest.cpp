/*
 * Checks the helpers that read and write small data files: atomic replacement, bounded reading,
 * guarded opening, JSON text and numbers, a nesting limit for JSON, and the desktop's folder
 * names. Each file test builds its own TempDir, puts something ordinary or awkward at a path and
 * looks at the outcome. Failures are compared by error kind where the meaning matters and by errno
 * where the exact refusal does. The JSON tests work on strings alone.
 */
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/AtomicFile.hpp"
#include "core/BoundedJson.hpp"
#include "core/FileContents.hpp"
#include "core/JsonText.hpp"
#include "core/UnseenOpen.hpp"
#include "core/UserDirs.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

// Directory iteration has no set order, so the names are sorted before they are compared. Any
// leftover temporary file would show up in the list.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::ranges::sort(names);
    return names;
}

TEST(AtomicFile, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
    TempDir tmp;
    const fs::path file = tmp.path() / "données.json";
    ASSERT_TRUE(writeFileAtomically(file, "first"));
    EXPECT_EQ(readFile(file), "first");
    ASSERT_TRUE(writeFileAtomically(file, std::string(100'000, 'x')));
    EXPECT_EQ(readFile(file), std::string(100'000, 'x'));
    // Going from 100,000 bytes to none shows that the old content is replaced, with no tail left
    // behind.
    ASSERT_TRUE(writeFileAtomically(file, ""));
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(namesIn(tmp.path()), std::vector<std::string>{"données.json"});
}

TEST(AtomicFile, FailureLeavesTheOldFileWhole) {
    TempDir tmp;
    EXPECT_EQ(writeFileAtomically(tmp.path() / "missing/file", "x").error().kind,
              FileSystemError::Kind::notFound);

    const std::string folder = tmp.dir("locked");
    const std::string file = tmp.write("locked/file", "old");
    // The other user may pass through the temporary directory and read the locked folder, but may
    // not create anything in it.
    fs::permissions(tmp.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The file itself is writable by everyone, so writing straight into it would succeed. The
    // expected refusal therefore shows that the write does not fall back to changing the old file
    // in place.
    fs::permissions(file, fs::perms::all);
    const auto kind = testing::runAsNobody([&] {
        const auto result = writeFileAtomically(file, "new");
        // -1 stands for a write that succeeded, which the comparison below then reports.
        return result ? std::int64_t{-1} : static_cast<std::int64_t>(result.error().kind);
    });
    EXPECT_EQ(kind, static_cast<std::int64_t>(FileSystemError::Kind::permissionDenied));
    EXPECT_EQ(readFile(file), "old");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"file"});
}

TEST(FileContents, ReadsWholeFilesAndReportsWhatIsInTheWay) {
    TempDir tmp;
    const std::string content(200'000, 'y');
    EXPECT_EQ(readWholeFile(tmp.write("big", content)), content);
    EXPECT_EQ(readWholeFile(tmp / "missing").error().kind, FileSystemError::Kind::notFound);
    EXPECT_FALSE(readWholeFile(tmp.path()));

    ASSERT_TRUE(createDirectories(tmp.path() / "a/b/c"));
    // Creating folders that already exist counts as success.
    ASSERT_TRUE(createDirectories(tmp.path() / "a/b/c"));
    EXPECT_TRUE(fs::is_directory(tmp.path() / "a/b/c"));
    tmp.file("plain");
    // A plain file is in the way both as the target itself and as a parent of it.
    EXPECT_EQ(createDirectories(tmp.path() / "plain").error().kind, FileSystemError::Kind::notADirectory);
    EXPECT_EQ(createDirectories(tmp.path() / "plain/below").error().kind,
              FileSystemError::Kind::notADirectory);
}

// A store file replaced by a FIFO or a link to an endless device must neither hang nor fill the memory.
TEST(FileContents, RefusesWhatIsNotARegularFileOrTooLarge) {
    TempDir tmp;
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", tmp / "zero");
    tmp.file("large", 101);
    // The link to the device is followed by default, so it is refused for what it leads to, not
    // for being a link.
    const std::pair<std::string, int> cases[] = {{"fifo", EINVAL}, {"zero", EINVAL}, {"large", EFBIG}};
    for (const auto& [name, errorNumber] : cases) {
        const auto read = readWholeFile(tmp / name, 100);
        ASSERT_FALSE(read) << name;
        EXPECT_EQ(read.error().errorNumber, errorNumber) << name;
    }
    // The limit is inclusive: 101 bytes fail against 100 but pass against 101.
    EXPECT_EQ(readWholeFile(tmp / "large", 101), std::string(101, 'x'));

    // A file found by walking: a link in its place is not read through.
    fs::create_symlink(tmp / "large", tmp / "link");
    EXPECT_EQ(readWholeFile(tmp / "link", 101), std::string(101, 'x'));
    EXPECT_EQ(readWholeFile(tmp / "link", 101, FinalLink::refuse).error().errorNumber, ELOOP);
}

// Walked files are opened by name after the walk judged them: whatever took the name since must neither
// block the open nor be read.
TEST(UnseenOpen, GivesRegularFilesOnlyWithoutBlockingOrFollowingALink) {
    TempDir tmp;
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    const std::string file = tmp.write("file", "content");
    fs::create_symlink(file, tmp / "link");
    tmp.dir("folder");
    const std::pair<std::string, int> cases[] = {{"fifo", EINVAL}, {"link", ELOOP}, {"folder", EINVAL}};
    for (const auto& [name, errorNumber] : cases) {
        // openUnseen() gives its reason through errno, so errno is cleared first; otherwise a
        // value left by the previous case could satisfy the check.
        errno = 0;
        EXPECT_FALSE(openUnseen(tmp / name).valid()) << name;
        EXPECT_EQ(errno, errorNumber) << name;
    }
    EXPECT_TRUE(openUnseen(file).valid());
}

TEST(JsonText, CompactWithEscapedSlashesAndRawUnicode) {
    const nlohmann::ordered_json value{{"path", "/Users/José/a b"}, {"n", 1}, {"list", {"x/y", "\n"}}};
    // The ordered JSON type keeps the keys as inserted, which makes the exact text predictable.
    EXPECT_EQ(compactJsonText(value), R"({"path":"\/Users\/José\/a b","n":1,"list":["x\/y","\n"]})");
    // An escaped slash is only another spelling in JSON, so parsing gives the plain path back.
    EXPECT_EQ(nlohmann::json::parse(*compactJsonText(value))["path"], "/Users/José/a b");
    // A string that is not UTF-8 yields no text instead of an exception.
    EXPECT_FALSE(compactJsonText(nlohmann::json("bad \xff byte")));
}

TEST(JsonText, WholeNumbersInTheSigned64BitRange) {
    // Whole values count however they are written, so "5.0" and "1e3" pass. 9223372036854775808 is
    // one above INT64_MAX and is refused rather than wrapped.
    const struct {
        const char* json;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"5", 5},
        {"-7", -7},
        {"5.0", 5},
        {"1e3", 1000},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", INT64_MIN},
        {"1e19", std::nullopt},
        {"5.5", std::nullopt},
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonWholeNumber(nlohmann::json::parse(c.json)), c.expected) << c.json;
}

TEST(BoundedJson, CountsNestingOutsideStringsAndRefusesWhatIsTooDeep) {
    // Brackets inside strings do not count, and an escaped quote does not end a string. Surplus
    // closings do not take the depth below zero, so "]]]][" still reaches 1.
    const struct {
        std::string text;
        int depth;
    } cases[] = {
        {"5", 0},
        {"[]", 1},
        {R"({"a": [1, {"b": []}]})", 4},
        {R"(["[[[[", "\"[[", {"]]]": 1}])", 2},
        {"]]]][", 1},
        {std::string(40, '[') + std::string(40, ']'), 40},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonNestingDepth(c.text), c.depth) << c.text;

    EXPECT_EQ(parseBoundedJson(R"({"a": [1, 2]})"), nlohmann::json::parse(R"({"a": [1, 2]})"));
    // The default limit is 32 levels, inclusive: 32 pass and 33 do not.
    EXPECT_EQ(parseBoundedJson(std::string(32, '[') + std::string(32, ']')).has_value(), true);
    EXPECT_FALSE(parseBoundedJson(std::string(33, '[') + std::string(33, ']')));
    EXPECT_FALSE(parseBoundedJson(R"({"a": [1, 2)"));
    // One object is already one level deep, so a limit of 0 refuses it.
    EXPECT_FALSE(parseBoundedJson(R"({"a": 1})", 0));
    // A file of nothing but openings costs one pass, never a document.
    EXPECT_FALSE(parseBoundedJson(std::string(8u << 20, '[')));
}

// Anything may lie where the desktop keeps its folder names; none of it may hold the reader.
TEST(UserDirs, AFifoOrADeviceInPlaceOfTheFileGivesTheEnglishNamesAtOnce) {
    TempDir tmp;
    const std::string home = tmp.dir("home");
    tmp.write("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // $HOME stands for the folder passed to read().
    EXPECT_EQ(UserDirs::read(home).documents, home + "/Dokumente");

    // The old entry has to go first, because neither mkfifo nor a new link replaces an existing
    // name.
    fs::remove(home + "/.config/user-dirs.dirs");
    ASSERT_EQ(::mkfifo((home + "/.config/user-dirs.dirs").c_str(), 0600), 0);
    EXPECT_EQ(UserDirs::read(home).documents, home + "/Documents");

    fs::remove(home + "/.config/user-dirs.dirs");
    fs::create_symlink("/dev/zero", home + "/.config/user-dirs.dirs");
    EXPECT_EQ(UserDirs::read(home).documents, home + "/Documents");

    fs::remove(home + "/.config/user-dirs.dirs");
    // The setting is well formed but comes after a comment of 1,048,576 bytes; the default name is
    // expected, not "Big".
    tmp.write("home/.config/user-dirs.dirs",
              std::string(1u << 20, '#') + "\nXDG_DOCUMENTS_DIR=\"$HOME/Big\"\n");
    EXPECT_EQ(UserDirs::read(home).documents, home + "/Documents");
}

} // namespace
} // namespace sorvane
