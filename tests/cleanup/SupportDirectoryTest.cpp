/*
 * Moves the folder of an earlier layout, under Library in the home, to the new data folder and
 * checks on the disk where each file ended up. A home is filled, moveLegacyFolder runs, and its
 * report of moved and kept files is held against what is really there. The rule behind the tests
 * is that no file is lost: one that cannot move, or whose name is already taken at the
 * destination, stays in its old place.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "cleanup/SupportDirectory.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

constexpr const char* earlier = "Library/Application Support/Sorvane/";

TEST(SupportDirectory, AnEarlierLibraryFolderMovesWithoutReplacingNewerDataOrTakingThePersonsLibrary) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // relative to the home
        std::vector<std::string> moved;
        // How many files stay behind; the old folder must survive exactly when this is above zero.
        std::size_t kept;
        // True only when nothing is left under Library after the move; a single font or another
        // application's folder is enough to keep it.
        bool libraryGone;
    };
    const std::vector<Case> cases{
        {"only what an earlier build made",
         {{std::string(earlier) + "activity.log", "old log\n"},
          {std::string(earlier) + "scores.json", "[1]"}},
         {"activity.log", "scores.json"},
         0,
         true},
        {"the new folder already has its own scores",
         {{std::string(earlier) + "activity.log", "old log\n"},
          {std::string(earlier) + "scores.json", "[1]"},
          {".local/share/Sorvane/scores.json", "[2]"}},
         {"activity.log"},
         1,
         false},
        {"a Library that holds something else",
         {{std::string(earlier) + "ignored.json", "[]"}, {"Library/Application Support/Other/x", "x"}},
         {"ignored.json"},
         0,
         false},
        {"a Library beside the chain",
         {{std::string(earlier) + "ignored.json", "[]"}, {"Library/Fonts/a.ttf", "f"}},
         {"ignored.json"},
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        for (const auto& [path, content] : c.files) home.write(path, content);
        const fs::path destination = home.path() / ".local/share/Sorvane";
        const auto move = SupportDirectory::moveLegacyFolder(home.str(), destination);
        auto moved = move.moved;
        // The order of the report is not part of the check, so it is sorted before the comparison.
        std::ranges::sort(moved);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(move.kept.size(), c.kept);
        EXPECT_EQ(move.removedLibrary, c.libraryGone);
        EXPECT_EQ(fs::exists(home.path() / "Library"), !c.libraryGone);
        EXPECT_EQ(fs::exists(home.path() / earlier), c.kept > 0);
        for (const auto& [path, content] : c.files) {
            if (!path.starts_with(earlier)) continue;
            // What follows the old folder's path is the bare file name, such as activity.log,
            // which is also how the report names it.
            const std::string name = path.substr(std::string(earlier).size());
            // Every file is somewhere, and the new folder's own copy is the one in it.
            const bool moved = std::ranges::find(c.moved, name) != c.moved.end();
            EXPECT_EQ(readFile(moved ? destination / name : home.path() / path), content) << name;
        }
        // The old scores.json held [1]; the newer [2] must not be overwritten by it.
        if (c.kept > 0) {
            EXPECT_EQ(readFile(destination / "scores.json"), "[2]");
        }
    }
}

TEST(SupportDirectory, NothingToMoveCreatesNothingAndAFailedMoveKeepsEveryFile) {
    TempDir home;
    EXPECT_EQ(SupportDirectory::moveLegacyFolder(home.str(), home.path() / "data/Sorvane"),
              SupportDirectory::LegacyMove{});
    // Not even the destination's parent folder may appear when there was nothing to move.
    EXPECT_TRUE(fs::is_empty(home.path()));

    // The data home cannot be made where a file stands.
    home.write(std::string(earlier) + "activity.log", "log\n");
    home.write("data", "a file");
    const auto move = SupportDirectory::moveLegacyFolder(home.str(), home.path() / "data/Sorvane");
    EXPECT_TRUE(move.moved.empty());
    ASSERT_EQ(move.kept.size(), 1U);
    // A kept entry is the file's name, a colon and further text, so only the start is compared.
    EXPECT_TRUE(move.kept[0].starts_with("activity.log: "));
    EXPECT_EQ(readFile(home.path() / earlier / "activity.log"), "log\n");
}

// /dev/shm is a file system of its own on most machines: files are copied over, then removed here.
TEST(SupportDirectory, MovesAcrossFileSystems) {
    TempDir home;
    const fs::path shm = "/dev/shm";
    struct stat here {};
    struct stat there {};
    // The stat calls come first because the device numbers mean something only after both succeed.
    // Equal numbers mean one file system, where there would be no crossing to test.
    if (::stat(home.str().c_str(), &here) != 0 || ::stat(shm.c_str(), &there) != 0 ||
        here.st_dev == there.st_dev || ::access(shm.c_str(), W_OK) != 0)
        GTEST_SKIP() << "no second file system to move to";
    std::string pattern = (shm / "sorvane-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in the string itself, so the path is taken from
    // it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path data = pattern;
    home.write(std::string(earlier) + "activity.log", "log\n");
    const auto move = SupportDirectory::moveLegacyFolder(home.str(), data / "Sorvane");
    EXPECT_EQ(move.moved, std::vector<std::string>{"activity.log"});
    EXPECT_EQ(readFile(data / "Sorvane/activity.log"), "log\n");
    // No part-copy left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(data / "Sorvane"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(home.path() / "Library"));
    // This folder lies outside the TempDir and has to be removed by hand.
    fs::remove_all(data);
}

} // namespace
} // namespace sorvane
