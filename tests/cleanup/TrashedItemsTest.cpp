#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "cleanup/FreedesktopTrash.hpp"
#include "cleanup/TrashedItems.hpp"
#include "core/PathValidator.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

std::int64_t blocksOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::int64_t>(status.st_blocks) * 512;
}

class TrashedItemsTest : public ::testing::Test {
protected:
    // Moves a home file to the real Trash and returns it as a clean-up records it.
    TrashedItem trash(const std::string& relative) {
        auto policy = PathPolicy::forHome(home.str()).value();
        policy.allowedRoots = {CanonicalPath::parse(home.str()).value()};
        const auto validated = PathValidator(nullptr, std::move(policy)).validate(home / relative);
        EXPECT_TRUE(validated);
        std::string there;
        EXPECT_TRUE(trasher.trash(*validated, [&](const std::string& path) {
            there = path;
            return true;
        }));
        return TrashedItems::of(there, 0);
    }

    TempDir home;
    const fs::path trashFolder = home.path() / ".local/share/Trash";
    const FreedesktopTrash trasher{home / ".local/share", ::geteuid()};
};

// Still there only as long as the Trash holds that very item with its record, measured as it is now.
TEST_F(TrashedItemsTest, StillThereWhileTheTrashHoldsThatVeryItem) {
    home.file("Downloads/big.iso", 300'000);
    home.file("Pictures/old/a.jpg", 50'000);
    fs::create_symlink("/nowhere", home.path() / "dangling");
    const TrashedItem file = trash("Downloads/big.iso");
    const TrashedItem folder = trash("Pictures/old");
    const TrashedItem link = trash("dangling");

    const auto record = [&](const char* name) { return trashFolder / "info" / (std::string(name) + ".trashinfo"); };
    EXPECT_EQ(TrashedItems::stillThere(file), blocksOf(trashFolder / "files/big.iso") + blocksOf(record("big.iso")));
    EXPECT_EQ(TrashedItems::stillThere(folder), blocksOf(trashFolder / "files/old") +
                                                    blocksOf(trashFolder / "files/old/a.jpg") + blocksOf(record("old")));
    EXPECT_EQ(TrashedItems::stillThere(link), blocksOf(trashFolder / "files/dangling") + blocksOf(record("dangling")));
    EXPECT_EQ(TrashedItems::folders(std::vector{file, folder, link}),
              (std::vector<std::string>{trashFolder / "files", trashFolder / "info"}));

    // Restored by a file manager: the item leaves with its record.
    fs::rename(trashFolder / "files/big.iso", home.path() / "Downloads/big.iso");
    fs::remove(record("big.iso"));
    EXPECT_EQ(TrashedItems::stillThere(file), std::nullopt);
    // Emptied, and another item trashed later under the same name. The emptied folder is held open until
    // then, so the new item cannot take its inode number: a figure is told apart by name and inode.
    const int emptied = ::open((trashFolder / "files/old").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(emptied, 0);
    fs::remove_all(trashFolder / "files/old");
    fs::remove(record("old"));
    home.file("Music/old", 10);
    EXPECT_EQ(trash("Music/old").path, folder.path);
    ::close(emptied);
    EXPECT_EQ(TrashedItems::stillThere(folder), std::nullopt);
    // An item whose record is gone is no longer one the Trash can give back.
    fs::remove(record("dangling"));
    EXPECT_EQ(TrashedItems::stillThere(link), std::nullopt);
    EXPECT_EQ(TrashedItems::stillThere({"/elsewhere/notes.txt", 1, 1}), std::nullopt);
}

// Emptied, and a new file takes the freed inode number and comes to the Trash under the same name: that is
// another item, told apart by when its inode was made. A line written before births were recorded still
// matches by name and inode alone.
TEST_F(TrashedItemsTest, ANewItemOnAnEmptiedItemsInodeNumberIsAnother) {
    const fs::path record = trashFolder / "info/draft.odt.trashinfo";
    // Other programs make files too and may take the freed number first: the emptying is tried again then.
    std::optional<TrashedItem> emptied;
    std::optional<fs::path> reused;
    for (int round = 0; round < 10 && !reused; ++round) {
        home.file("Downloads/draft.odt", 20'000);
        emptied = trash("Downloads/draft.odt");
        ASSERT_TRUE(emptied->born);
        // File times advance by the kernel's clock ticks, a few milliseconds: the new file is made a tick
        // later, as any file made after an emptying the user asked for is.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fs::remove(emptied->path);
        ASSERT_TRUE(fs::remove(record));
        // Every file made is kept, so each one takes a number of its own until the freed one comes back.
        for (int made = 0; made < 200 && !reused; ++made) {
            const fs::path file =
                home.file("Downloads/new " + std::to_string(round) + "-" + std::to_string(made), 10);
            struct stat status {};
            ASSERT_EQ(::lstat(file.c_str(), &status), 0);
            if (status.st_ino == emptied->inode) reused = file;
        }
    }
    if (!reused) GTEST_SKIP() << "this file system did not give an emptied item's inode number again";
    fs::rename(*reused, home.path() / "Downloads/draft.odt");
    const TrashedItem again = trash("Downloads/draft.odt");
    ASSERT_EQ(again.path, emptied->path);
    ASSERT_EQ(again.inode, emptied->inode);
    ASSERT_TRUE(again.born);
    EXPECT_NE(again.born, emptied->born);

    EXPECT_EQ(TrashedItems::stillThere(*emptied), std::nullopt);
    EXPECT_EQ(TrashedItems::stillThere(again), blocksOf(again.path) + blocksOf(record));
    TrashedItem older = *emptied;
    older.born.reset();
    EXPECT_EQ(TrashedItems::stillThere(older), TrashedItems::stillThere(again));
}

} // namespace
} // namespace sorvane
