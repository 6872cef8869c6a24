/*
 * Checks the activity log as bytes on disk and as decoded entries. Most tests build a log in a
 * temporary home, append sample entries and compare the file text with a fixed JSON line, or plant
 * file content and see which entries are read back. Others cover rotation by size, two writers at
 * once and failures of the file system. Encoding is strict about what it writes, while reading
 * passes over lines it cannot decode and reports no error.
 */
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "cleanup/ActivityLog.hpp"
#include "cleanup/SupportDirectory.hpp"
#include "tests/support/AsNobody.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using namespace std::chrono;
using testing::readFile;
using testing::TempDir;
namespace fs = std::filesystem;

TimePoint at(const char* iso) {
    return parseIsoDate(iso).value();
}

// With its default arguments this entry encodes to exactly kJunkLine, so the two must change
// together.
ActivityLog::Entry junk(std::int64_t removed = 3, std::optional<std::string> detail = std::nullopt) {
    return {at("2025-03-01T09:30:00Z"), "junk", removed, 4096, 1, false, std::move(detail)};
}

constexpr const char* kJunkLine =
    R"({"date":"2025-03-01T09:30:00Z","kind":"junk","removedItems":3,"freedBytes":4096,"skippedItems":1,"dryRun":false})";

TEST(ActivityLog, FirstAppendCreatesTheFolderAndOneLine) {
    TempDir home;
    const ActivityLog log(SupportDirectory::url(XdgHomes::under(home.str())), 5'000'000);
    EXPECT_TRUE(log.entries().empty());
    ASSERT_TRUE(log.append(junk()));
    EXPECT_EQ(readFile(home.path() / ".local/share/Sorvane/activity.log"),
              std::string(kJunkLine) + "\n");
    EXPECT_EQ(log.entries(), std::vector{junk()});
}

TEST(ActivityLog, WritesDetailOnlyWhenPresentAndWholeSeconds) {
    TempDir home;
    const ActivityLog log(home.path(), 5'000'000);
    // The odd values each have a purpose: 999 ms must be cut off and not rounded up, freedBytes
    // may be negative, and the slash is escaped while the é stays as UTF-8.
    ActivityLog::Entry withDetail{
        at("2025-03-01T09:30:00Z") + 999ms, "uninstall", 12, -5, 0, true, "Café/Tool"};
    ASSERT_TRUE(log.append(withDetail));
    ASSERT_TRUE(log.append(junk()));
    EXPECT_EQ(readFile(log.file),
              R"({"date":"2025-03-01T09:30:00Z","kind":"uninstall","removedItems":12,"freedBytes":-5,)"
              R"("skippedItems":0,"dryRun":true,"detail":"Café\/Tool"})"
              "\n" +
                  std::string(kJunkLine) + "\n");
    // The file holds whole seconds, so the entry read back has lost the 999 ms.
    withDetail.date = at("2025-03-01T09:30:00Z");
    EXPECT_EQ(log.entries(), (std::vector{withDetail, junk()}));

    // An uninstall of several applications says how many, after the keys every line has.
    ActivityLog::Entry apps{at("2025-03-02T09:30:00Z"), "uninstall", 6, 70, 0, false, "A, B", 2};
    const std::string line = R"({"date":"2025-03-02T09:30:00Z","kind":"uninstall","removedItems":6,"freedBytes":70,)"
                             R"("skippedItems":0,"dryRun":false,"detail":"A, B","removedApps":2})";
    EXPECT_EQ(ActivityLog::encodeLine(apps), line);
    EXPECT_EQ(ActivityLog::decodeLine(line), apps);
    // The line reports 6 removed items, so 7 applications would be more than the items; a negative
    // count and a quoted number are turned down as well.
    for (const char* bad : {R"("removedApps":7})", R"("removedApps":-1})", R"("removedApps":"2"})"}) {
        // Cuts the line just before the removedApps key; the replacement brings its own closing
        // brace.
        std::string wrong = line.substr(0, line.find(R"("removedApps")")) + bad;
        EXPECT_EQ(ActivityLog::decodeLine(wrong), std::nullopt) << wrong;
    }
}

// The items a clean-up moved to the Trash, so that they can be looked for there later; a name need not be
// UTF-8. A line from before them still reads, with none, and one from before births with items born unknown.
TEST(ActivityLog, TrashedItemsTravelEncodedAndOlderLinesHaveNone) {
    using Born = TrashedItem::Born;
    ActivityLog::Entry moved = junk();
    // The sum of the three items below: 4,096 + 8,192 + 4,096.
    moved.trashedBytes = 16'384;
    // Paths are percent-encoded byte by byte, which lets the lone FF byte, not valid UTF-8, pass
    // through JSON. In the first path é becomes %C3%A9, the space %20 and the percent sign itself
    // %25. The stamps cover all three kinds of birth used here, one of them negative.
    moved.trashed = {
        {"/home/ana/.local/share/Trash/files/Caf\xC3\xA9 100%.txt", 42, 4096,
         Born{FileIdentity::Birth::time, 1'734'512'345'123'456'789}},
        {"/home/ana/.local/share/Trash/files/raw\xFF.2.bin", 7, 8192,
         Born{FileIdentity::Birth::generation, 3'141'592'653}},
        {"/home/ana/.local/share/Trash/files/old", 9, 4096, Born{FileIdentity::Birth::statusChange, -5}}};
    const auto line = ActivityLog::encodeLine(moved);
    ASSERT_TRUE(line);
    EXPECT_NE(
        line->find(
            R"("trashed":[{"path":"\/home\/ana\/.local\/share\/Trash\/files\/Caf%C3%A9%20100%25.txt","inode":42,"bytes":4096,"birth":"time","stamp":1734512345123456789})"),
        std::string::npos)
        << *line;
    EXPECT_EQ(ActivityLog::decodeLine(*line), moved);
    EXPECT_EQ(ActivityLog::decodeLine(kJunkLine)->trashed, std::vector<TrashedItem>{});

    // The sample line without its closing brace, so that more keys can be added behind it.
    const std::string start = std::string(kJunkLine).substr(0, std::string(kJunkLine).size() - 1);
    const auto older =
        ActivityLog::decodeLine(start + R"(,"trashed":[{"path":"/t/files/a","inode":1,"bytes":1}]})");
    ASSERT_TRUE(older);
    EXPECT_EQ(older->trashed, (std::vector<TrashedItem>{{"/t/files/a", 1, 1, std::nullopt}}));
    // One bad item makes the whole line undecodable; it is not dropped on its own. The cases are a
    // wrong container, a cut-off escape, negative numbers, a missing path, birth or stamp without
    // the other, an unknown birth and a stamp in quotes.
    for (const char* bad :
         {R"("trashed":{})", R"("trashed":[{"path":"/t/files/a%2","inode":1,"bytes":1}])",
          R"("trashed":[{"path":"/t/files/a","inode":-1,"bytes":1}])",
          R"("trashed":[{"path":"/t/files/a","inode":1,"bytes":-4}])", R"("trashed":[{"inode":1,"bytes":1}])",
          R"("trashed":[{"path":"/t/files/a","inode":1,"bytes":1,"birth":"time"}])",
          R"("trashed":[{"path":"/t/files/a","inode":1,"bytes":1,"stamp":5}])",
          R"("trashed":[{"path":"/t/files/a","inode":1,"bytes":1,"birth":"made","stamp":5}])",
          R"("trashed":[{"path":"/t/files/a","inode":1,"bytes":1,"birth":"time","stamp":"5"}])"}) {
        const std::string wrong = start + "," + bad + "}";
        EXPECT_EQ(ActivityLog::decodeLine(wrong), std::nullopt) << wrong;
    }
}

TEST(ActivityLog, RotatesOnlyWhenStrictlyLargerThanTheLimit) {
    // The limit is compared with the size before the append. A file of exactly 100 bytes still
    // takes the new line and grows past the limit; one of 101 bytes is moved aside first.
    for (const std::size_t size : {100U, 101U}) {
        SCOPED_TRACE(size);
        TempDir home;
        const ActivityLog log(home.path(), 100);
        const std::string old = std::string(size - 1, ' ') + "\n";
        home.write("activity.log", old);
        ASSERT_TRUE(log.append(junk()));
        if (size == 100) {
            EXPECT_EQ(readFile(log.file), old + kJunkLine + "\n");
            EXPECT_FALSE(fs::exists(log.rotatedFile()));
        } else {
            EXPECT_EQ(readFile(log.file), std::string(kJunkLine) + "\n");
            EXPECT_EQ(readFile(home.path() / "activity.log.1"), old);
        }
    }
}

TEST(ActivityLog, RotatingTwiceKeepsOnlyTheLatestPredecessor) {
    TempDir home;
    // Any entry is longer than 10 bytes, so the second and third appends both rotate. The third
    // moves entry 2 over the predecessor that held entry 1, which is then gone.
    const ActivityLog log(home.path(), 10);
    ASSERT_TRUE(log.append(junk(1)));
    ASSERT_TRUE(log.append(junk(2)));
    ASSERT_TRUE(log.append(junk(3)));
    EXPECT_EQ(log.entries(), std::vector{junk(3)});
    EXPECT_EQ(readFile(log.rotatedFile()).find("\"removedItems\":1,"), std::string::npos);
    EXPECT_NE(readFile(log.rotatedFile()).find("\"removedItems\":2,"), std::string::npos);
}

// Another running copy holds the log while it rotates: this copy waits, then appends to the fresh log the
// other one started instead of rotating again and deleting the predecessor just made.
TEST(ActivityLog, RotationByAnotherCopyIsNotRepeated) {
    TempDir home;
    const ActivityLog log(home.path(), 300);
    // At 400 bytes the file is over the limit of 300, so the append would rotate it if it did not
    // look again after waiting.
    const std::string predecessor(400, 'p');
    home.write("activity.log", predecessor);
    // flock locks belong to the open file and not to the process, so this descriptor blocks the
    // appender thread just as another process would.
    const int held = ::open(log.file.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::expected<void, StoreError> appended;
    std::thread appender([&] { appended = log.append(junk()); });
    // Gives the appender time to reach the lock before the files are swapped.
    std::this_thread::sleep_for(milliseconds(200));
    // The lock stays with the renamed file. The new file under the old name holds one line of 113
    // bytes, well below the limit, so a fresh look finds no reason to rotate.
    fs::rename(log.file, log.rotatedFile());
    home.write("activity.log", std::string(kJunkLine) + "\n");
    ::close(held);
    appender.join();
    ASSERT_TRUE(appended);
    // A second rotation would have replaced the 400 bytes with the one-line file.
    EXPECT_EQ(readFile(log.rotatedFile()), predecessor);
    EXPECT_EQ(log.entries(), (std::vector{junk(), junk()}));
}

TEST(ActivityLog, ReadingSkipsBadLinesAndKeepsFileOrder) {
    TempDir home;
    const ActivityLog log(home.path(), 5'000'000);
    const std::string valid = kJunkLine;
    // Between two valid lines stand lines that lack a key, have a value of the wrong type, a date
    // without the T and Z, an array, or a number too large for 64 bits. The last object is odd but
    // valid: an unknown key, a null detail, 10.0 for a whole number and its keys in another order.
    const std::string lines[] = {
        valid,
        "",
        "not json at all",
        R"({"date":"2025-03-01T09:30:00Z","kind":"junk","removedItems":3,"freedBytes":4096,"dryRun":false})",
        R"({"date":"2025-03-01T09:30:00Z","kind":"junk","removedItems":"3","freedBytes":4096,"skippedItems":1,"dryRun":false})",
        R"({"date":"2025-03-01 09:30:00","kind":"junk","removedItems":3,"freedBytes":4096,"skippedItems":1,"dryRun":false})",
        R"({"date":"2025-03-01T09:30:00Z","kind":"junk","removedItems":3,"freedBytes":4096,"skippedItems":1,"dryRun":0})",
        R"({"date":"2025-03-01T09:30:00Z","kind":"junk","removedItems":3,"freedBytes":4096,"skippedItems":1,"dryRun":false,"detail":7})",
        R"([1,2,3])",
        R"({"date":"2025-03-01T09:30:00Z","kind":"junk","removedItems":3,"freedBytes":1e30,"skippedItems":1,"dryRun":false})",
        R"({"extra":{"x":1},"dryRun":true,"detail":null,"skippedItems":0,"freedBytes":10.0,"removedItems":2,"kind":"privacy","date":"2025-03-02T10:00:00+01:00"})",
        "",
        valid,
    };
    std::string content;
    for (const auto& line : lines)
        content += line + "\n";
    home.write("activity.log", content + "\n\n");
    // The date 10:00 at +01:00 is 09:00 in UTC, and the null detail reads as none.
    const ActivityLog::Entry privacy{at("2025-03-02T09:00:00Z"), "privacy", 2, 10, 0, true, std::nullopt};
    EXPECT_EQ(log.entries(), (std::vector{junk(), privacy, junk()}));

    home.write("activity.log", "");
    EXPECT_TRUE(log.entries().empty());
}

TEST(ActivityLog, AppendEndsABrokenLastLineFirst) {
    TempDir home;
    const ActivityLog log(home.path(), 5'000'000);
    // The second line stops in the middle of its date, as after an interrupted write. The append
    // must put a line feed before its own entry, or the two would join into one unreadable line;
    // the fragment is then skipped in reading.
    home.write("activity.log", std::string(kJunkLine) + "\n{\"date\":\"2025-03-01T09:3");
    ASSERT_TRUE(log.append(junk(4)));
    EXPECT_EQ(log.entries(), (std::vector{junk(), junk(4)}));

    // A whole entry that only lacks its line feed survives as well.
    home.write("activity.log", kJunkLine);
    ASSERT_TRUE(log.append(junk(5)));
    EXPECT_EQ(log.entries(), (std::vector{junk(), junk(5)}));
}

TEST(ActivityLog, AppendsFromTwoProcessesAreAllKept) {
    TempDir home;
    const ActivityLog log(home.path(), 5'000'000);
    constexpr int perProcess = 200;
    // Both processes append through their own copy of the log object, the child with 1 removed
    // item and the parent with 2, so the entries can be told apart afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    for (int i = 0; i < perProcess; ++i) {
        // A failure recorded in the child would stay in the child's memory, so it reports through
        // its exit status. It leaves by _exit, which runs no destructors and keeps it from
        // carrying on with the remaining tests.
        if (!log.append(junk(child == 0 ? 1 : 2))) {
            if (child == 0)
                ::_exit(1);
            ADD_FAILURE() << "append failed";
        }
    }
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto entries = log.entries();
    // 400 lines in total, 200 of them from the child: a lost or interleaved write would lower one
    // of the counts.
    EXPECT_EQ(entries.size(), 2U * perProcess);
    EXPECT_EQ(std::ranges::count(entries, 1, &ActivityLog::Entry::removedItems), perProcess);
}

TEST(ActivityLog, FailuresReachTheAppenderAndReadingStaysQuiet) {
    TempDir home;
    // Puts a plain file where the data folder should be, so the log's folder cannot be created
    // below it.
    home.file(".local/share");
    const auto blocked = ActivityLog(SupportDirectory::url(XdgHomes::under(home.str())), 100).append(junk());
    ASSERT_FALSE(blocked);
    EXPECT_EQ(std::get<FileSystemError>(blocked.error()).kind, FileSystemError::Kind::notADirectory);

    const ActivityLog log(home.path() / "data", 5'000'000);
    // Unlike a trashed path, the kind is written as text, so a byte that is not UTF-8 is an error
    // and not something to encode.
    EXPECT_TRUE(std::holds_alternative<EncodingError>(
        log.append({TimePoint{}, "bad\xff", 0, 0, 0, false, {}}).error()));
    ASSERT_TRUE(log.append(junk()));
    // Other users may pass through both folders but not open the log itself, so the refusal comes
    // from the file and not from the way to it.
    fs::permissions(home.path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(log.file.parent_path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::permissions(log.file, fs::perms::owner_read | fs::perms::owner_write);
    // The same denial shows up in two ways: reading gives an empty list, while appending returns
    // the error. The callback folds both into one number, 1 when both held.
    const auto outcome = testing::runAsNobody([&] {
        const bool readNothing = log.entries().empty();
        const auto appended = log.append(junk());
        const bool denied = !appended && std::get<FileSystemError>(appended.error()).kind ==
                                             FileSystemError::Kind::permissionDenied;
        return std::int64_t{readNothing && denied ? 1 : 0};
    });
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(log.entries(), std::vector{junk()});
}

} // namespace
} // namespace sorvane
