/*
 * Checks a list of ignored paths kept as a JSON array in one file under the user's data folder.
 * Reading is lenient through load, which answers an empty list for a damaged file, and strict
 * through read, which answers an error. Both add and remove read the old list, set a damaged file
 * aside under a free ".bad" name and then write the new list. Most cases compare the exact text of
 * the file, so its format and order are fixed here too.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "cleanup/IgnoreStore.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

TEST(SupportDirectory, NamesTheDataFolderInTheDataHomeWithoutTouchingIt) {
    TempDir home;
    EXPECT_EQ(SupportDirectory::url(XdgHomes::under(home.str())), home.path() / ".local/share/Sorvane");
    // The third folder is the data home, and the other three must not influence the result.
    EXPECT_EQ(SupportDirectory::url(XdgHomes{"/c", "/k", "/elsewhere/data", "/s"}), "/elsewhere/data/Sorvane");
    const IgnoreStore store(SupportDirectory::url(XdgHomes::under(home.str())));
    EXPECT_EQ(store.file, home.path() / ".local/share/Sorvane/ignored.json");
    EXPECT_FALSE(fs::exists(home.path() / ".local"));
}

TEST(IgnoreStore, NewAccountStartsEmptyAndTheFirstAddCreatesTheFolder) {
    TempDir home;
    const IgnoreStore store(SupportDirectory::url(XdgHomes::under(home.str())));
    EXPECT_TRUE(store.load().empty());
    // A missing file is a valid empty list and not an error, unlike the damaged files further
    // down.
    EXPECT_EQ(store.read(), IgnoreList{});
    EXPECT_FALSE(fs::exists(home.path() / ".local"));

    ASSERT_TRUE(store.add("/b"));
    // The stored form writes each slash as \/, so the expected texts contain backslashes although
    // the paths do not.
    EXPECT_EQ(readFile(store.file), R"(["\/b"])");
    ASSERT_TRUE(store.add("/a"));
    ASSERT_TRUE(store.add("/a"));
    EXPECT_EQ(readFile(store.file), R"(["\/a","\/b"])");
    EXPECT_EQ(store.load(), (IgnoreList{"/a", "/b"}));
}

TEST(IgnoreStore, RemoveRewritesSortedWithoutDuplicates) {
    TempDir home;
    const IgnoreStore store(home.path());
    // The order is by bytes, so upper case comes first and "/B" stands before "/a". The doubled
    // "/b" merges on reading.
    home.write("ignored.json", R"(["/b", "/a", "/b", "/B"])");
    EXPECT_EQ(store.load(), (IgnoreList{"/B", "/a", "/b"}));
    // Removing an unknown path succeeds and still rewrites the file, which brings this unsorted
    // list into its sorted form.
    ASSERT_TRUE(store.remove("/not-there"));
    EXPECT_EQ(readFile(store.file), R"(["\/B","\/a","\/b"])");
    ASSERT_TRUE(store.remove("/a"));
    EXPECT_EQ(readFile(store.file), R"(["\/B","\/b"])");
    EXPECT_FALSE(fs::exists(home.path() / "ignored.json.bad"));
}

TEST(IgnoreStore, CaseMattersButCanonicalSpellingsAreOneText) {
    TempDir home;
    const IgnoreStore store(home.path());
    // The same visible word in two spellings: one code point U+00E9, or a plain e followed by the
    // combining accent U+0301.
    const std::string composed = "/Users/x/caf\u00e9";
    const std::string decomposed = "/Users/x/cafe\u0301";
    ASSERT_TRUE(store.add("/Users/X/Cache"));
    ASSERT_TRUE(store.add("/users/x/cache"));
    ASSERT_TRUE(store.add(decomposed));
    ASSERT_TRUE(store.add(composed));
    const auto list = store.load();
    // Four adds give three entries: two that differ in case, and one shared by both spellings of
    // the accent.
    EXPECT_EQ(list.size(), 3U);
    EXPECT_TRUE(list.contains(composed));
    EXPECT_EQ(*list.find(composed), decomposed); // the text is kept as it was first given

    // Removal matches the other spelling too, so the entry goes although its stored bytes differ
    // from the argument.
    ASSERT_TRUE(store.remove(composed));
    EXPECT_EQ(store.load(), (IgnoreList{"/Users/X/Cache", "/users/x/cache"}));
}

TEST(IgnoreStore, NonUtf8PathsAreNeverMergedAndCannotBeStored) {
    // The third path holds the real character U+FFFD. A comparison that replaced invalid bytes
    // with that character would merge all three.
    IgnoreList list{"/a\xff", "/a\xfe", "/a\xef\xbf\xbd"};
    EXPECT_EQ(list.size(), 3U);

    TempDir home;
    const IgnoreStore store(home.path());
    ASSERT_TRUE(store.add("/kept"));
    const auto result = store.add("/bad\xff");
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<EncodingError>(result.error()));
    EXPECT_EQ(readFile(store.file), R"(["\/kept"])");
}

TEST(IgnoreStore, DamagedFileReadsEmptyAndIsKeptAsideBeforeTheNextWrite) {
    // Covers valid JSON of the wrong shape, wrong element types, a cut-off array, an empty file
    // and a byte that is not UTF-8. One bad element makes the whole list count as damaged.
    for (const char* damaged :
         {R"({"a":"/x"})", R"("/a")", "[1,2]", R"(["/a",)", R"(["/a",null])", "", "\xff"}) {
        SCOPED_TRACE(damaged);
        TempDir home;
        const IgnoreStore store(home.path());
        home.write("ignored.json", damaged);
        EXPECT_TRUE(store.load().empty());
        const auto read = store.read();
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find(store.file.string()), std::string::npos);
        // The add starts from an empty list, so the new file holds only "/x", while the damaged
        // bytes survive unchanged beside it.
        ASSERT_TRUE(store.add("/x"));
        EXPECT_EQ(readFile(store.file), R"(["\/x"])");
        EXPECT_EQ(readFile(home.path() / "ignored.json.bad"), damaged);
    }
}

TEST(IgnoreStore, EveryDamagedCopyIsKept) {
    TempDir home;
    const IgnoreStore store(home.path());
    home.write("ignored.json", "first damage");
    // The path is not in the list, but remove still writes, and that is enough to move the damaged
    // file aside.
    ASSERT_TRUE(store.remove("/x"));
    home.write("ignored.json", "second damage");
    ASSERT_TRUE(store.remove("/x"));
    EXPECT_EQ(readFile(home.path() / "ignored.json.bad"), "first damage");
    EXPECT_EQ(readFile(home.path() / "ignored.json.bad.2"), "second damage");
    EXPECT_EQ(readFile(store.file), "[]");

    // An unreadable list (here a folder in its place) is moved aside too.
    fs::remove(store.file);
    home.dir("ignored.json/inner");
    EXPECT_TRUE(store.load().empty());
    ASSERT_TRUE(store.add("/y"));
    EXPECT_TRUE(fs::is_directory(home.path() / "ignored.json.bad.3/inner"));
    EXPECT_EQ(readFile(store.file), R"(["\/y"])");
}

TEST(IgnoreStore, FailedWritesReachTheCallerAndChangeNothing) {
    TempDir home;
    // A plain file sits where the folder "share" should be, so the store cannot create its own
    // folder below it.
    home.file(".local/share");
    const IgnoreStore blocked(SupportDirectory::url(XdgHomes::under(home.str())));
    const auto result = blocked.add("/x");
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FileSystemError>(result.error()).kind, FileSystemError::Kind::notADirectory);

    const std::string folder = home.dir("locked");
    const IgnoreStore store{fs::path(folder)};
    ASSERT_TRUE(store.add("/kept"));
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The list itself is open to all users, so the failure must come from the folder's missing
    // write permission. Writing has to need the folder and not just the file.
    fs::permissions(store.file, fs::perms::all);
    const auto failed = testing::runAsNobody([&] { return store.add("/new") ? 0 : 1; });
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(readFile(store.file), R"(["\/kept"])");
}

} // namespace
} // namespace sorvane
