#include <cstddef>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/UniqueFd.hpp"
#include "scanning/StatxBatch.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/WriteFile.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

constexpr int kFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT;
constexpr unsigned kMask = STATX_BASIC_STATS | STATX_MNT_ID;

// Files of several sizes, folders, links (one dangling, one to a folder), a pipe and names that are not
// there, in that mix whatever the count.
std::vector<std::string> writeMixedFolder(const std::string& folder, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name = "entry-\xc3\xa9-" + std::to_string(i);
        const std::string path = folder + "/" + name;
        switch (i % 6) {
        case 0: testing::writeFillerFile(path, i * 37); break;
        case 1: fs::create_directory(path); break;
        case 2: fs::create_symlink(i % 4 == 0 ? "missing" : folder, path); break;
        case 3: ::mkfifo(path.c_str(), 0600); break;
        case 4: break; // not there
        case 5: fs::create_hard_link(folder + "/" + names.front(), path); break;
        }
        names.push_back(std::move(name));
    }
    return names;
}

// The batch leaves every entry as one statx of its own leaves it, below and above the size that goes
// through the kernel's queue, and across more than one batch.
TEST(StatxBatch, EachEntryIsWhatItsOwnStatxReads) {
    const std::size_t counts[] = {1, 3, 7, StatxBatch::kCapacity, 2 * StatxBatch::kCapacity + 5};
    for (const auto route : {StatxBatch::Route::direct, StatxBatch::Route::queued}) {
        for (const std::size_t count : counts) {
            SCOPED_TRACE(::testing::Message() << "queued " << (route == StatxBatch::Route::queued) << ", "
                                              << count << " entries");
            TempDir dir;
            const std::vector<std::string> names = writeMixedFolder(dir.path().string(), count);
            const UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_TRUE(folder.valid());

            std::vector<StatxBatch::Entry> entries(names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                entries[i].name = names[i].c_str();
                entries[i].read = i % 6 == 4; // stale values are overwritten
            }
            StatxBatch batch(kFlags, kMask, route);
            batch.read(folder.get(), entries);
            batch.read(folder.get(), entries); // a second round reuses what the first set up

            for (std::size_t i = 0; i < names.size(); ++i) {
                SCOPED_TRACE(names[i]);
                struct statx expected {};
                const bool found = ::statx(folder.get(), names[i].c_str(), kFlags, kMask, &expected) == 0;
                ASSERT_EQ(entries[i].read, found);
                if (!found) continue;
                const struct statx& got = entries[i].status;
                EXPECT_EQ(got.stx_mode, expected.stx_mode);
                EXPECT_EQ(got.stx_ino, expected.stx_ino);
                EXPECT_EQ(got.stx_nlink, expected.stx_nlink);
                EXPECT_EQ(got.stx_size, expected.stx_size);
                EXPECT_EQ(got.stx_blocks, expected.stx_blocks);
                EXPECT_EQ(got.stx_dev_major, expected.stx_dev_major);
                EXPECT_EQ(got.stx_dev_minor, expected.stx_dev_minor);
                EXPECT_EQ(got.stx_mnt_id, expected.stx_mnt_id);
                EXPECT_EQ(got.stx_mtime.tv_sec, expected.stx_mtime.tv_sec);
            }
        }
    }
}

// A folder that is not open reads nothing, through the queue or not.
TEST(StatxBatch, NothingIsReadFromAClosedFolder) {
    std::vector<std::string> names(StatxBatch::kCapacity, "x");
    std::vector<StatxBatch::Entry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) entries[i] = {names[i].c_str(), {}, true};
    for (const auto route : {StatxBatch::Route::direct, StatxBatch::Route::queued}) {
        StatxBatch batch(kFlags, kMask, route);
        batch.read(-1, entries);
        for (const StatxBatch::Entry& entry : entries) EXPECT_FALSE(entry.read);
    }
}

} // namespace
} // namespace sorvane
