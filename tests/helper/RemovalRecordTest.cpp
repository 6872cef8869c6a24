#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <systemd/sd-journal.h>
#include <thread>
#include <unistd.h>

#include "helper/Approvals.hpp"
#include "helper/AuditLog.hpp"
#include "helper/HelperService.hpp"
#include "helper/RotatedLogs.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "tests/helper/RecordingRunner.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The journal at its seam: keeps each line and lets the test look at the disk the moment a line comes,
// or turn a line away as a full or missing journal would.
class Recording final : public AuditLog::Journal {
public:
    std::vector<std::string> lines;
    std::function<void(const std::string&)> onLine;
    std::function<bool(const std::string&)> refuses;

    std::expected<void, std::string> write(LogLevel, std::string_view line) override {
        lines.emplace_back(line);
        if (onLine) onLine(lines.back());
        if (refuses && refuses(lines.back())) return std::unexpected(std::string("the journal is not running"));
        return {};
    }
};

class Approving final : public Authorizing {
public:
    mutable std::vector<Approval> approvals;
    bool dismisses = false;
    std::expected<void, Refusal> authorize(const Caller&, const Approval& approval) const override {
        approvals.push_back(approval);
        if (dismisses) return std::unexpected(Refusal{"dismissed", Refusal::Reason::dismissed});
        return {};
    }
};

class RemovalRecordTest : public ::testing::Test {
protected:
    TempDir temp;
    std::shared_ptr<Recording> journal = std::make_shared<Recording>();
    std::shared_ptr<Approving> authority = std::make_shared<Approving>();
    HelperService service{HelperEnvironment{temp.str(), std::make_shared<RealFileSystem>(),
                                            std::make_shared<testing::RecordingRunner>(), {}, authority},
                          journal};
    const Caller caller{4242, 1000, 77};
    const std::string who = "uid 1000 pid 4242: ";

    std::string root(std::string_view relative) const { return temp / relative; }

    std::vector<ItemResult> remove(const std::vector<std::string>& paths, bool dryRun = false) const {
        const auto reply = HelperCoding::decode<HelperResponse>(
            service.handle(HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems(paths, dryRun)}),
                           caller));
        EXPECT_TRUE(reply.has_value());
        const auto* items = reply ? std::get_if<std::vector<ItemResult>>(&reply->payload) : nullptr;
        return items ? *items : std::vector<ItemResult>{};
    }

    static std::int64_t allocated(const std::string& path) {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? static_cast<std::int64_t>(status.st_blocks) * 512 : -1;
    }
};

// Each file of an approved removal is on record before it goes, by the path the helper acts on (not the
// client's spelling), escaped as the prompt escapes it, once however often it is named; its outcome follows.
TEST_F(RemovalRecordTest, EachFileIsOnRecordBeforeItGoesByThePathActedOn) {
    const std::string logs = root("var/log");
    const std::string auth = temp.file("var/log/auth.log.1", 5000);
    const std::string disguised = temp.file("var/log/invoice\u202Etxt\u2066.exe.1", 700);
    temp.file("Library/Caches/org.example.tool/a", 3000);
    temp.file("Library/Caches/org.example.tool/sub/b", 100);
    const std::string folder = root("Library/Caches/org.example.tool");
    const std::string live = temp.file("var/log/syslog", 10);
    const auto authBytes = allocated(auth);
    const auto disguisedBytes = allocated(disguised);

    // The disk as each line comes: what is about to go is still there, what went is gone.
    std::vector<std::string> misordered;
    journal->onLine = [&](const std::string& line) {
        for (const auto& target : {auth, disguised, folder}) {
            const auto shown = Approvals::shownPath(target, AuditLog::shownNameLength);
            if (!line.ends_with(shown) && line.find(shown + " (") == std::string::npos) continue;
            const bool before = line.find("about to remove") != std::string::npos;
            if (fs::exists(target) != before) misordered.push_back(line);
        }
    };
    const std::string padded = root("var") + std::string(5000, '/') + "log/auth.log.1";
    std::vector<std::string> paths(1000, padded);
    paths.push_back(live);
    paths.push_back(disguised);
    paths.push_back(folder);
    const auto results = remove(paths);

    ASSERT_EQ(results.size(), paths.size());
    EXPECT_TRUE(results.front().removed);
    EXPECT_EQ(results[999], (ItemResult{padded, true, 0, std::nullopt}));
    EXPECT_TRUE(results.back().removed);
    EXPECT_TRUE(misordered.empty()) << misordered.front();
    const std::string shownDisguised = logs + "/invoice\\u202Etxt\\u2066.exe.1";
    EXPECT_EQ(journal->lines,
              (std::vector<std::string>{
                  who + "removeItems about to remove " + auth,
                  who + "removeItems removed " + auth + " (" + std::to_string(authBytes) + " bytes)",
                  who + "removeItems about to remove " + shownDisguised,
                  who + "removeItems removed " + shownDisguised + " (" + std::to_string(disguisedBytes) +
                      " bytes)",
                  who + "removeItems about to remove the folder " + folder,
                  who + "removeItems removed the folder " + folder + " (" +
                      std::to_string(results.back().freedBytes) + " bytes)",
              }));
    EXPECT_TRUE(fs::exists(live));
}

// A file whose line the journal does not take stays, and the reply says why; so does a removal of no
// file at all: nothing goes unrecorded.
TEST_F(RemovalRecordTest, AFileWhoseLineCannotBeWrittenStays) {
    const std::string auth = temp.file("var/log/auth.log.1", 100);
    const std::string kern = temp.file("var/log/kern.log.2.gz", 100);
    journal->refuses = [&](const std::string& line) {
        return line.find("about to remove") != std::string::npos && line.ends_with(kern);
    };
    const auto results = remove({auth, kern});
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].removed);
    EXPECT_EQ(results[1], (ItemResult{kern, false, 0, "notLogged"}));
    EXPECT_FALSE(fs::exists(auth));
    EXPECT_TRUE(fs::exists(kern));
}

// The prompt says a folder as a folder with every file it holds, however deep, beside the files.
TEST_F(RemovalRecordTest, ThePromptSaysAFolderAndTheFilesItHolds) {
    const std::string folder = root("Library/Caches/org.example.big");
    for (int sub = 0; sub < 3; ++sub)
        for (int i = 0; i < 40; ++i)
            temp.file("Library/Caches/org.example.big/part" + std::to_string(sub) + "/deeper/" +
                          std::to_string(i) + ".cache",
                      10);
    const std::string one = temp.file("Library/Caches/org.example.one/only", 10);
    const std::string auth = temp.file("var/log/auth.log.1", 10);
    const std::string kern = temp.file("var/log/kern.log.1", 10);
    authority->dismisses = true;
    const auto removal = [](const Approval& approval) {
        for (const auto& [key, value] : approval.details)
            if (key == "removal") return value;
        return std::string();
    };
    struct Case {
        std::vector<std::string> paths;
        std::string words;
    };
    const std::vector<Case> cases{
        {{folder}, "remove the folder " + folder + " (120 files)"},
        {{auth}, "remove 1 system file(s), starting with " + auth},
        {{auth, kern}, "remove 2 system file(s), starting with " + auth},
        {{folder, auth, root("Library/Caches/org.example.one")},
         "remove 1 system file and 2 folders holding 121 files, starting with the folder " + folder +
             " (120 files)"},
    };
    for (const auto& c : cases) {
        authority->approvals.clear();
        (void)remove(c.paths);
        ASSERT_EQ(authority->approvals.size(), 1u) << c.words;
        EXPECT_EQ(removal(authority->approvals.front()), c.words);
    }
    EXPECT_TRUE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(one));
}

// A rotated log whose set-aside name would be too long for the file system is judged so before anyone
// is asked: the dry run says it stays, and a removal asks no one for it.
TEST_F(RemovalRecordTest, ALogWhoseSetAsideNameWouldBeTooLongIsKeptBeforeAnyoneIsAsked) {
    const std::size_t tooLong = NAME_MAX + 1 - RotatedLogs::setAsideLength("");
    const std::string name = std::string(tooLong - 2, 'a') + ".1";
    ASSERT_EQ(RotatedLogs::setAsideLength(name), NAME_MAX + 1u);
    const std::string longest = temp.file("var/log/" + name, 10);
    const std::string shorter = temp.file("var/log/" + name.substr(1), 10);

    EXPECT_EQ(remove({longest}, true), (std::vector<ItemResult>{{longest, false, 0, "nameTooLong"}}));
    EXPECT_EQ(remove({longest}, false), (std::vector<ItemResult>{{longest, false, 0, "nameTooLong"}}));
    EXPECT_TRUE(authority->approvals.empty());
    EXPECT_TRUE(fs::exists(longest));
    // One byte shorter goes.
    EXPECT_TRUE(remove({shorter}, false).front().removed);
    EXPECT_FALSE(fs::exists(shorter));
}

TEST(AuditLogTest, NamesAreEscapedAsThePromptEscapesThemAndBounded) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"/var/log/a\u202Eb\u2066c.1", "/var/log/a\\u202Eb\\u2066c.1"},
        {"/var/log/line\nbreak\\.1", "/var/log/line\\u000Abreak\\\\.1"},
        {"/var/log/\xff.1", "/var/log/\\xFF.1"},
    };
    for (const auto& c : cases) EXPECT_EQ(AuditLog::escaped(c.text), c.shown);
    const std::string padded = "/var" + std::string(212'900, '/') + "/log/NAME";
    const auto shown = AuditLog::escaped(padded);
    EXPECT_LE(shown.size(), AuditLog::shownNameLength + 3);
    EXPECT_TRUE(shown.ends_with("/log/NAME"));
}

// Past the burst lines are held back and counted; the count goes out with the next line, or alone when
// the helper ends before one comes.
TEST(AuditLogTest, HeldLinesAreCountedAndSaidEvenWithoutANextLine) {
    AuditLog::RateLimited limit(2, std::chrono::seconds(60));
    const auto start = AuditLog::RateLimited::Clock::now();
    EXPECT_EQ(limit.flush(), std::nullopt);
    EXPECT_EQ(limit.admit("a", start), "a");
    EXPECT_EQ(limit.admit("b", start), "b");
    EXPECT_EQ(limit.admit("c", start), std::nullopt);
    EXPECT_EQ(limit.admit("d", start), std::nullopt);
    EXPECT_EQ(limit.flush(), "2 similar lines not logged");
    EXPECT_EQ(limit.flush(), std::nullopt);
    EXPECT_EQ(limit.admit("e", start), std::nullopt);
    EXPECT_EQ(limit.admit("f", start + std::chrono::seconds(60)), "1 similar lines not logged; f");
}

// The real journal's API: where a journald runs, the line is in the journal under the helper's name and
// priority; where none does, the write says so instead of passing for written.
TEST(AuditLogTest, TheSystemJournalTakesTheLineOrSaysItDidNot) {
    const std::string line = "audit test line " + std::to_string(::getpid()) + "-" +
                             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto written = AuditLog::systemJournal()->write(LogLevel::warning, line);
    if (!fs::exists("/run/systemd/journal/socket")) {
        EXPECT_FALSE(written.has_value());
        return;
    }
    ASSERT_TRUE(written.has_value()) << written.error();
    sd_journal* journal = nullptr;
    ASSERT_GE(::sd_journal_open(&journal, SD_JOURNAL_LOCAL_ONLY), 0);
    const std::string match = "MESSAGE=" + line;
    ASSERT_GE(::sd_journal_add_match(journal, match.data(), match.size()), 0);
    const auto field = [&](const char* name) {
        const void* data = nullptr;
        std::size_t length = 0;
        if (::sd_journal_get_data(journal, name, &data, &length) < 0) return std::string();
        return std::string(static_cast<const char*>(data), length);
    };
    bool found = false;
    for (int i = 0; i < 600 && !found; ++i) {
        found = ::sd_journal_next(journal) > 0;
        if (!found) (void)::sd_journal_wait(journal, 100'000);
    }
    EXPECT_TRUE(found);
    if (found) {
        EXPECT_EQ(field("SYSLOG_IDENTIFIER"), "SYSLOG_IDENTIFIER=SorvaneHelper");
        EXPECT_EQ(field("PRIORITY"), "PRIORITY=4");
    }
    ::sd_journal_close(journal);
}

} // namespace
} // namespace sorvane
