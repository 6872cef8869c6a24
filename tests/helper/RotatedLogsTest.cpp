#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "helperprotocol/UniqueFd.hpp"

#include "helper/RotatedLogs.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Another thread swaps the log's name with a link's all along, between any two steps of the removal:
// only the file judged ever goes, and a removal is reported exactly when that file went.
TEST(RotatedLogsTest, OnlyTheFileJudgedGoesWhileItsNameChangesHands) {
    TempDir temp;
    const std::string folder = temp.dir("log");
    const std::string target = temp.file("elsewhere", 100);
    const std::string log = folder + "/auth.log.1";
    const std::string decoy = folder + "/decoy";

    int linksRemoved = 0;
    int untrueReports = 0;
    for (int round = 0; round < 3000; ++round) {
        temp.file("log/auth.log.1", 4096);
        struct stat judged {};
        ASSERT_EQ(::stat(log.c_str(), &judged), 0);
        fs::create_symlink(target, decoy);
        std::atomic<bool> stop{false};
        std::thread racer([&] {
            while (!stop) ::renameat2(AT_FDCWD, log.c_str(), AT_FDCWD, decoy.c_str(), RENAME_EXCHANGE);
        });
        const auto result = RotatedLogs::remove(folder, "auth.log.1", log, false);
        stop = true;
        racer.join();

        bool linkLeft = false;
        bool fileLeft = false;
        for (const auto& name : {log, decoy}) {
            struct stat entry {};
            if (::lstat(name.c_str(), &entry) != 0) continue;
            linkLeft |= S_ISLNK(entry.st_mode);
            fileLeft |= S_ISREG(entry.st_mode) && entry.st_ino == judged.st_ino;
        }
        if (!linkLeft) ++linksRemoved;
        if (result.removed == fileLeft) ++untrueReports;
        if (result.removed) {
            EXPECT_EQ(result.freedBytes, static_cast<std::int64_t>(judged.st_blocks) * 512);
        }
        fs::remove(log);
        fs::remove(decoy);
    }
    EXPECT_EQ(linksRemoved, 0);
    EXPECT_EQ(untrueReports, 0);
    EXPECT_TRUE(fs::exists(target));
    // Nothing is left set aside.
    EXPECT_TRUE(fs::is_empty(folder + "/" + std::string(RotatedLogs::setAsideName)));
}

// The set-aside folder is used only while it is the helper's alone.
TEST(RotatedLogsTest, KeepsTheLogWhenTheSetAsideFolderIsNotItsOwn) {
    TempDir temp;
    const std::string folder = temp.dir("log");
    const std::string log = temp.file("log/syslog.1", 100);
    const std::string aside = temp.dir("log/" + std::string(RotatedLogs::setAsideName));
    fs::permissions(aside, fs::perms::owner_all | fs::perms::group_all);
    const auto result = RotatedLogs::remove(folder, "syslog.1", log, false);
    EXPECT_FALSE(result.removed);
    EXPECT_EQ(result.reason, "not-allowed");
    EXPECT_TRUE(fs::exists(log));
}

// A log goes only while no one has it open for writing, asked of the file itself: a reader does not keep
// it, a writer does, and so does a writable shared mapping whose descriptor was closed.
TEST(RotatedLogsTest, KeepsALogSomeoneWritesAndOnlyThat) {
    struct Case {
        std::string what;
        int openFlags; // -1: nothing open
        bool mappedThenClosed;
        std::optional<std::string> reason;
    };
    const std::vector<Case> cases{
        {"no one has it open", -1, false, std::nullopt},
        {"a reader", O_RDONLY, false, std::nullopt},
        {"a writer", O_WRONLY | O_APPEND, false, "inUse"},
        {"a reader and writer", O_RDWR, false, "inUse"},
        {"a writable mapping, its descriptor closed", O_RDWR, true, "inUse"},
    };
    for (const auto& c : cases) {
        for (const bool dryRun : {true, false}) {
            TempDir temp;
            const std::string folder = temp.dir("log");
            const std::string log = temp.file("log/kern.log.1", 8192);
            UniqueFd holder(c.openFlags < 0 ? -1 : ::open(log.c_str(), c.openFlags | O_CLOEXEC));
            void* mapping = MAP_FAILED;
            if (c.mappedThenClosed) {
                mapping = ::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, holder.get(), 0);
                ASSERT_NE(mapping, MAP_FAILED) << c.what;
                holder = UniqueFd();
            }
            const auto result = RotatedLogs::remove(folder, "kern.log.1", log, dryRun);
            if (mapping != MAP_FAILED) ::munmap(mapping, 8192);
            EXPECT_EQ(result.removed, !c.reason) << c.what << (dryRun ? " (dry run)" : "");
            EXPECT_EQ(result.reason, c.reason) << c.what << (dryRun ? " (dry run)" : "");
            EXPECT_EQ(fs::exists(log), dryRun || c.reason.has_value()) << c.what << (dryRun ? " (dry run)" : "");
        }
    }
}

} // namespace
} // namespace sorvane
