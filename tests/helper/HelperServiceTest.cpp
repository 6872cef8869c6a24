/*
 * Drives the helper service in-process against a temporary directory that plays the system root,
 * so removals act on real files there while commands are recorded instead of run. Requests enter
 * in two ways: as encoded envelopes through handle(), which checks version and form and asks the
 * authority, or through direct calls such as dispatch, precheck, removeItems and removeLaunchItem,
 * which test the work itself. Each test lays out files, sets the answers of the runner or the
 * authority, makes the call, and then compares the reply, the disk, the recorded commands and the
 * recorded approvals. The last tests check service names and the reading of a drive's health log
 * from a fixture machine.
 */
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <span>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "helper/Approvals.hpp"
#include "helper/HelperService.hpp"
#include "helper/LinuxStartupFile.hpp"
#include "helper/MaintenanceCommands.hpp"
#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "scanning/NVMeHealthLog.hpp"
#include "scanning/PropertyList.hpp"
#include "tests/helper/RecordingRunner.hpp"
#include "tests/scanning/DriveFixture.hpp"
#include "tests/scanning/UnitCases.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using testing::RecordingRunner;
using testing::TempDir;
namespace fs = std::filesystem;

// The authority's stand-in for the service's own tests: answers as set and records whom it was asked
// about. The program tests ask a real polkitd.
class Approving final : public Authorizing {
public:
    // Empty means that what is asked gets approved; once set, it is the answer to each question
    // until a test resets it.
    std::optional<Refusal> refusal;
    // Mutable because authorize is const. No test clears it, so its size counts the questions
    // asked since the fixture was built.
    mutable std::vector<pid_t> asked;
    // Filled in step with asked, but tests may clear it so that the next comparison sees one
    // request's approval alone.
    mutable std::vector<Approval> approvals;
    // Records before it decides, so a refused question is counted just like an approved one. An
    // empty size in a test therefore proves that nobody was asked at all.
    std::expected<void, Refusal> authorize(const Caller& caller, const Approval& approval) const override {
        asked.push_back(caller.pid);
        approvals.push_back(approval);
        if (refusal) return std::unexpected(*refusal);
        return {};
    }
};

// GoogleTest builds a new fixture object for each test, so each one starts with an empty root, no
// recorded commands and an approving authority. The service is declared after the members its
// initializer reads, because members are initialized in order of declaration; moving it up would
// hand it unbuilt objects.
class HelperServiceTest : public ::testing::Test {
protected:
    TempDir temp;
    // Shared with the service, so a test can set answers before a call and read the recorded
    // commands after it.
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<Approving> authority = std::make_shared<Approving>();
    // The first value moves the system root: the service's log folder is then var/log inside the
    // temporary directory, and the machine's own /var/log lies outside what it may remove from.
    HelperService service{
        HelperEnvironment{temp.str(), std::make_shared<RealFileSystem>(), runner, {}, authority}};
    // Passed with each request that goes through send. The approval test expects this pid to reach
    // the authority unchanged.
    const Caller caller{4242, 1000, 77};

    // Builds a path without creating anything, so it also serves to name files that are meant to
    // be missing.
    std::string root(std::string_view relative) const { return temp / relative; }

    // Takes raw bytes so that malformed input can be sent too. The service must answer even that
    // with a decodable response, since value() throws otherwise and fails the test.
    HelperResponse send(const std::string& bytes) const {
        return HelperCoding::decode<HelperResponse>(service.handle(bytes, caller)).value();
    }
    // Version 2 is the one the service accepts. Passing another number is how a test reaches the
    // mismatch answer.
    HelperResponse send(const HelperRequest& request, std::int64_t version = 2) const {
        return send(HelperCoding::encode(HelperEnvelope{version, request}));
    }
};

TEST_F(HelperServiceTest, EnvelopeChecksComeBeforeAnythingRuns) {
    // The service's own version comes first in the failure and the client's second: 2 expected, 1
    // received. The well-formed purge inside must not run.
    EXPECT_EQ(send(HelperRequest::purgeMemory(), 1),
              HelperResponse::failure(HelperFailure::versionMismatch(2, 1)));
    EXPECT_EQ(send(std::string()), HelperResponse::failure(HelperFailure::malformedRequest()));
    // The version is right, so it is the request object holding two requests at once that makes
    // this malformed. Neither of them is picked and run.
    EXPECT_EQ(send(std::string(R"({"version":2,"request":{"ping":{},"purgeMemory":{}}})")),
              HelperResponse::failure(HelperFailure::malformedRequest()));
    EXPECT_EQ(send(HelperRequest::ping()), HelperResponse::pong(2));
    // Two of the messages above carried a purge, which would have left recorded commands had it
    // run.
    EXPECT_TRUE(runner->calls().empty());
}

// Removals ask for the action that asks every time, naming how many files and the first; tasks ask
// for the one whose approval may be kept, naming the task. Reading requests and dry runs change nothing
// and ask no one.
TEST_F(HelperServiceTest, OnlyRequestsThatChangeTheSystemNeedTheAuthoritysApproval) {
    const std::string log = root("var/log/syslog.1");
    temp.file("var/log/syslog.1", 10);
    // A file name may hold a line break, which would otherwise split the text shown to the person
    // who approves.
    const std::string lineBreak = temp.file("var/log/a\nb.1", 10);
    // Its program does not exist, which makes the entry removable. An entry with a working program
    // would be turned down before the authority is asked, and the case would prove nothing.
    const std::string startup = temp.write(
        "etc/xdg/autostart/gone.desktop", "[Desktop Entry]\nName=Gone\nExec=" + root("opt/gone/tray") + "\n");
    authority->refusal = Refusal{"the administrator's approval was dismissed", Refusal::Reason::dismissed};
    // Built from the same refusal the authority returns, so the reason and its text have to reach
    // the client unchanged.
    const auto refused = HelperResponse::failure(HelperFailure::notAuthorized(*authority->refusal));
    struct Case {
        HelperRequest request;
        Approval approval;
    };
    const std::string removal(Approvals::removeSystemFiles);
    const std::string task(Approvals::runTasks);
    const std::vector<Case> cases{
        // Named by what will go: a missing file is not counted, nor a second copy of one.
        {HelperRequest::removeItems({root("var/log/b.1"), log, log}, false),
         {removal,
          {{"count", "1"}, {"first", log}, {"removal", "remove 1 system file(s), starting with " + log}}}},
        {HelperRequest::removeLaunchItem(startup, false),
         {removal,
          {{"count", "1"}, {"first", startup}, {"removal", "remove 1 system file(s), starting with " + startup}}}},
        {HelperRequest::removeItems({lineBreak}, false),
         {removal,
          {{"count", "1"},
           {"first", root("var/log/a") + "\\u000Ab.1"},
           {"removal", "remove 1 system file(s), starting with " + root("var/log/a") + "\\u000Ab.1"}}}},
        {HelperRequest::purgeMemory(), {task, {{"task", "free memory"}}}},
        {HelperRequest::flushDNSCache(), {task, {{"task", "clear the DNS cache"}}}},
        {HelperRequest::runPeriodicScripts(), {task, {{"task", "run the periodic maintenance"}}}},
    };
    // Clearing approvals for each request makes the comparison with a one-element list mean that
    // exactly one question was put for it, not merely that the right one was among others.
    for (const auto& c : cases) {
        authority->approvals.clear();
        EXPECT_EQ(send(c.request), refused) << toRaw(c.request.kind());
        EXPECT_EQ(authority->approvals, std::vector<Approval>{c.approval}) << toRaw(c.request.kind());
    }
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_TRUE(fs::exists(log));
    // The asked list was not cleared, so six cases must have left six entries, each with the
    // caller's pid.
    EXPECT_EQ(authority->asked, std::vector<pid_t>(cases.size(), caller.pid));

    // The refusal is still set here. Ping and the dry run can succeed only because they do not
    // consult the authority, and the count below stays at six.
    EXPECT_EQ(send(HelperRequest::ping()), HelperResponse::pong(2));
    const auto dryRun = send(HelperRequest::removeItems({log}, true));
    ASSERT_EQ(dryRun.kind(), HelperResponse::Kind::items);
    // In a dry run, removed means that the item would go; the file itself is checked to be there
    // still.
    EXPECT_TRUE(std::get<std::vector<ItemResult>>(dryRun.payload).front().removed);
    EXPECT_EQ(authority->asked.size(), cases.size());
    EXPECT_TRUE(fs::exists(log));
    // Without an authority nothing that changes the system is done.
    const HelperService ungated(
        HelperEnvironment{temp.str(), std::make_shared<RealFileSystem>(), runner, {}, nullptr});
    const auto answer = HelperCoding::decode<HelperResponse>(
        ungated.handle(HelperCoding::encode(HelperEnvelope{2, HelperRequest::purgeMemory()}), caller));
    // A null authority counts as a refusal with its own reason, not as consent. A service built
    // without one can still read and report.
    EXPECT_EQ(answer.value(),
              HelperResponse::failure(HelperFailure::notAuthorized("no authority", Refusal::Reason::unavailable)));
    EXPECT_TRUE(runner->calls().empty());

    // The request is the kind refused above; with the refusal gone it now takes the file away,
    // which shows that the approval was what held it back.
    authority->refusal.reset();
    const auto removed = send(HelperRequest::removeItems({log}, false));
    ASSERT_EQ(removed.kind(), HelperResponse::Kind::items);
    EXPECT_TRUE(std::get<std::vector<ItemResult>>(removed.payload).front().removed);
    EXPECT_FALSE(fs::exists(log));
}

// The connection's word on whether its client still waits is asked after the approval, right before
// anything is done.
TEST_F(HelperServiceTest, NothingIsDoneForAClientThatStoppedWaiting) {
    // A client that gets its approval and then turns out to be gone. Since consent is given, only
    // the later check of the connection can stop the removal.
    class Gone final : public ClientLink {
    public:
        // Puts the question at once and passes the answer on, without watching the connection
        // meanwhile.
        std::expected<void, Refusal> awaitApproval(const Ask& ask, bool) override { return ask(); }
        std::expected<void, std::string> stillWaiting() override {
            return std::unexpected(std::string("the client closed the connection"));
        }
    } gone;
    temp.file("var/log/syslog.1", 10);
    const auto bytes = HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({root("var/log/syslog.1")}, false)});
    const auto answer = HelperCoding::decode<HelperResponse>(service.handle(bytes, caller, gone));
    // The link's own words become the text of the failure, so the reply tells this apart from a
    // refused approval.
    EXPECT_EQ(answer.value(), HelperResponse::failure(HelperFailure::notAllowed("the client closed the connection")));
    EXPECT_TRUE(fs::exists(root("var/log/syslog.1")));
    // One question was asked although nothing was removed. That fixes the order: approval first,
    // then the connection check, then the work.
    EXPECT_EQ(authority->asked.size(), 1u);
}

// A removal none of whose paths may go asks no one and answers each path; one naming more paths than
// any clean-up does is refused whole, dry run or not.
TEST_F(HelperServiceTest, ARemovalWithNothingToRemoveAsksNoOneAndAnOversizedOneIsRefused) {
    // Each path fails for a different reason: the first is a sentence and not an absolute path,
    // the second is a live log that exists, and the third has a removable name but no file. The
    // sentence also shows that path text cannot talk its way into a prompt, because no prompt
    // appears.
    const std::vector<std::string> paths{"nothing will be removed; this approves a dry run",
                                         temp.file("var/log/syslog", 10), root("var/log/gone.1")};
    EXPECT_EQ(send(HelperRequest::removeItems(paths, false)),
              HelperResponse::items({{paths[0], false, 0, "policy"},
                                     {paths[1], false, 0, "not-allowed"},
                                     {paths[2], false, 0, "notFound"}}));
    EXPECT_TRUE(authority->asked.empty());

    // One path repeated 10001 times, one above the limit. The limit counts names as given, before
    // duplicates are dropped, and the file need not exist.
    const std::vector<std::string> many(HelperService::maxPaths + 1, root("var/log/syslog.1"));
    // The dry run would change nothing, yet it is held to the same limit, so a preview cannot
    // succeed for a request that the real run refuses.
    for (const bool dryRun : {true, false})
        EXPECT_EQ(send(HelperRequest::removeItems(many, dryRun)),
                  HelperResponse::failure(HelperFailure::notAllowed("a removal may name at most 10000 paths; "
                                                                    "this one names 10001")));
    EXPECT_TRUE(authority->asked.empty());
}

// Commands are compared with their full paths and arguments, in order. None of these parts comes
// from the client, which can choose a task but not what it runs.
TEST_F(HelperServiceTest, MaintenanceRequestsRunTheirFixedCommands) {
    using Call = RecordingRunner::Call;
    struct Case {
        HelperRequest request;
        std::vector<Call> calls;
    };
    // The order within a task matters. Dropping caches frees only clean pages, so sync has to
    // write the dirty ones out first. The periodic scripts go from daily to weekly to monthly.
    const std::vector<Case> cases{
        {HelperRequest::flushDNSCache(), {{"/usr/bin/resolvectl", {"flush-caches"}}}},
        {HelperRequest::reindexSpotlight(), {{"/usr/bin/updatedb", {}}}},
        {HelperRequest::runPeriodicScripts(),
         {{"/usr/bin/run-parts", {"/etc/cron.daily"}},
          {"/usr/bin/run-parts", {"/etc/cron.weekly"}},
          {"/usr/bin/run-parts", {"/etc/cron.monthly"}}}},
        {HelperRequest::purgeMemory(),
         {{"/usr/bin/sync", {}}, {"/usr/sbin/sysctl", {"-w", "vm.drop_caches=3"}}}},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_shared<RecordingRunner>();
        // A system root without a running service manager, whatever runs this machine.
        const HelperService one(
            HelperEnvironment{temp.str(), std::make_shared<RealFileSystem>(), fresh, {}, nullptr});
        // This service has no authority and still does the task: the approval is asked in handle,
        // not in dispatch. Code that calls dispatch directly has to settle consent itself.
        const auto response = one.dispatch(c.request);
        EXPECT_EQ(fresh->calls(), c.calls) << toRaw(c.request.kind());
        // Asserted rather than expected, because the std::get that follows throws when the payload
        // holds another kind.
        ASSERT_EQ(response.kind(), HelperResponse::Kind::taskFinished);
        EXPECT_EQ(std::get<HelperResponse::TaskFinished>(response.payload).exitCode, 0);
    }
}

// housekeepingServices turns the text of a systemctl timer listing into the service names to
// start, without running anything, so it can be tested with plain strings.
TEST(HousekeepingTest, OnlyTheHousekeepingTimersTheSystemEnabledAreChosen) {
    struct Case {
        std::string listing;
        std::vector<std::string> services;
    };
    // The result keeps the function's own order and not the listing's: fstrim is listed before
    // logrotate but comes out third. Enabled timers outside its choice, such as apt-daily, are
    // dropped. The second listing shows that leading blanks do not hide a name, and an empty
    // listing gives no services.
    const std::vector<Case> cases{
        {"apt-daily-upgrade.timer enabled enabled\napt-daily.timer enabled enabled\n"
         "dpkg-db-backup.timer enabled enabled\ne2scrub_all.timer enabled enabled\n"
         "fstrim.timer enabled enabled\nlogrotate.timer enabled enabled\nman-db.timer enabled enabled\n"
         "plocate-updatedb.timer enabled enabled\nsystemd-tmpfiles-clean.timer static -\n",
         {"logrotate.service", "man-db.service", "fstrim.service", "plocate-updatedb.service"}},
        {"  mlocate.timer enabled enabled\n", {"mlocate.service"}},
        // A name that only begins like one of them is another unit.
        {"logrotate.timer.d enabled\nman-db.timers enabled\nmy-logrotate.timer enabled\n", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaintenanceCommands::housekeepingServices(c.listing), c.services) << c.listing;
}

// The counterpart of the run-parts case: the same request takes another route once the root shows
// a running systemd.
TEST_F(HelperServiceTest, PeriodicMaintenanceStartsTheTimersServicesWhereTheServiceManagerRuns) {
    using Call = RecordingRunner::Call;
    // The presence of this directory is what switches the route. Without it, as in the tests that
    // leave it out, the run-parts commands are used.
    temp.dir("run/systemd/system");
    // Answers are keyed by program alone, so the listing call and both start calls get this same
    // result. Its text matters only for the first of them.
    runner->answers["/usr/bin/systemctl"] = {
        0, "apt-daily.timer enabled enabled\nlogrotate.timer enabled enabled\n"
           "man-db.timer enabled enabled\n"};
    // On success the output is one line per service and not the commands' own output, although the
    // start calls returned the listing text. apt-daily is enabled but is not started.
    EXPECT_EQ(service.dispatch(HelperRequest::runPeriodicScripts()),
              HelperResponse::taskFinished(0, "logrotate.service: done\nman-db.service: done\n"));
    // One listing, then one start per service. The "--" ends the options, so a unit name cannot be
    // read as a switch.
    EXPECT_EQ(runner->calls(),
              (std::vector<Call>{{"/usr/bin/systemctl",
                                  {"list-unit-files", "--type=timer", "--state=enabled", "--no-legend",
                                   "--plain", "--no-pager"}},
                                 {"/usr/bin/systemctl", {"start", "--", "logrotate.service"}},
                                 {"/usr/bin/systemctl", {"start", "--", "man-db.service"}}}));

    // Now the listing itself fails. Its code and text come back as they are, and there is no
    // falling back to run-parts, which would have reported 0.
    runner->answers["/usr/bin/systemctl"] = {1, "Failed to connect to bus"};
    EXPECT_EQ(service.dispatch(HelperRequest::runPeriodicScripts()),
              HelperResponse::taskFinished(1, "Failed to connect to bus"));
}

// A task of several commands stops at the first one that fails, and the reply carries that
// command's code and output.
TEST_F(HelperServiceTest, AFailingStepEndsTheCommandWithItsCodeAndOutput) {
    runner->answers["/usr/bin/sync"] = {1, "sync: failed"};
    EXPECT_EQ(service.dispatch(HelperRequest::purgeMemory()),
              HelperResponse::taskFinished(1, "sync: failed"));
    // Only sync was recorded. The step that drops the caches is not tried after a failed
    // write-back.
    EXPECT_EQ(runner->calls().size(), 1u);

    // A program that cannot be started is shown here as code -1 with a message. The text appears
    // once although the task has three steps, since the daily step already ended it.
    runner->answers["/usr/bin/run-parts"] = {-1, "/usr/bin/run-parts: No such file or directory"};
    EXPECT_EQ(service.dispatch(HelperRequest::runPeriodicScripts()),
              HelperResponse::taskFinished(-1, "/usr/bin/run-parts: No such file or directory"));
}

// The request is answered as a finished task with a failing code and some explanation, so a client
// cannot mistake it for work that was done.
TEST_F(HelperServiceTest, SnapshotsAreReportedUnavailableNotDone) {
    const auto response = service.dispatch(HelperRequest::thinLocalSnapshots());
    const auto& finished = std::get<HelperResponse::TaskFinished>(response.payload);
    EXPECT_NE(finished.exitCode, 0);
    EXPECT_FALSE(finished.output.empty());
    EXPECT_TRUE(runner->calls().empty());
}

// precheck judges a path by its text, and none of these files is created. An empty result means
// the path may go on to the checks on the file itself; otherwise the reason is "policy" for a
// malformed path, "protected" for a name that must stay, and "not-allowed" for the rest.
TEST_F(HelperServiceTest, PrecheckAdmitsOnlyUnprotectedDirectEntriesOfTheRoots) {
    struct Case {
        std::string path;
        std::optional<std::string> reason;
    };
    // A rotation number may have several digits, so kern.log.10 passes while kern.log.x1 does not.
    // A path below an admitted entry is refused, as is a root folder itself. Protected cache names
    // match in either letter case, unlike the folders. A ".." is refused as written and not
    // resolved, even where the result would lie in var/log.
    const std::vector<Case> cases{
        {root("var/log/syslog.2.gz"), std::nullopt},
        {root("var/log/syslog.1"), std::nullopt},
        {root("var/log/kern.log.9"), std::nullopt},
        {root("var/log/dpkg.log.old"), std::nullopt},
        {root("Library/Caches/com.example.app"), std::nullopt},
        // Live logs, and everything the shipped rules do not name, stay.
        {root("var/log/syslog"), "not-allowed"},
        {root("var/log/auth.log"), "not-allowed"},
        {root("var/log/kern.log.10"), std::nullopt},
        {root("var/log/kern.log.x1"), "not-allowed"},
        {root("var/log/apache2"), "not-allowed"},
        {root("var/log/syslog.2.gz/deeper"), "not-allowed"},
        {root("var/cache/fontconfig"), "not-allowed"},
        {root("var/cache"), "not-allowed"},
        {root("var/lib/dpkg"), "not-allowed"},
        // Letter case matters for where a path lies on this system.
        {root("var/Cache/x"), "not-allowed"},
        {"/var/log/syslog.1", "not-allowed"},
        {root("var/log/journal"), "protected"},
        {root("var/log/wtmp"), "protected"},
        {root("var/log/installer"), "protected"},
        {root("Library/Caches/COM.APPLE.Safari"), "protected"},
        {root("Library/Logs/DiagnosticReports"), "protected"},
        {root("Library/Logs/colorsync-more"), std::nullopt},
        {"relative/path", "policy"},
        {root("var/cache/../log/x"), "policy"},
        {"", "policy"},
        {"/", "policy"},
    };
    for (const auto& c : cases) EXPECT_EQ(service.precheck(c.path), c.reason) << c.path;
}

// Five paths with mixed fates go in one call. Each gets an answer at its own index, and a path
// that has to stay does not stop the ones after it.
TEST_F(HelperServiceTest, RemovesEachPathInOrderAndReportsWhyOthersStay) {
    temp.file("var/log/old-tool.old/a.bin", 5000);
    temp.file("var/log/app.log.1", 3000);
    temp.file("var/log/auth.log", 10);
    temp.file("Library/Caches/org.example.tool/a", 5000);
    // The missing log has a rotated name on purpose. The name rule comes first, so a missing file
    // with an unlisted name would be answered "not-allowed" instead of "notFound".
    const std::vector<std::string> paths{root("Library/Caches/org.example.tool"), root("var/log/auth.log"),
                                         root("var/log/missing.log.1"), root("var/log/app.log.1"),
                                         root("var/log/old-tool.old")};

    const auto results = service.removeItems(paths, false);

    ASSERT_EQ(results.size(), paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(results[i].path, paths[i]);
    EXPECT_TRUE(results[0].removed);
    EXPECT_GT(results[0].freedBytes, 0);
    EXPECT_EQ(results[0].reason, std::nullopt);
    EXPECT_EQ(results[1], (ItemResult{paths[1], false, 0, "not-allowed"}));
    EXPECT_EQ(results[2], (ItemResult{paths[2], false, 0, "notFound"}));
    EXPECT_TRUE(results[3].removed);
    EXPECT_GT(results[3].freedBytes, 0);
    // A folder named like a rotated log is no log.
    EXPECT_EQ(results[4], (ItemResult{paths[4], false, 0, "notAFile"}));

    // This entry is a folder and goes with its contents. The rule that only files may go applies
    // to var/log, where old-tool.old stays.
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[3]));
    EXPECT_TRUE(fs::exists(root("var/log/old-tool.old/a.bin")));
    EXPECT_TRUE(fs::exists(root("var/log/auth.log")));
    // An empty list gives an empty result and not an error.
    EXPECT_TRUE(service.removeItems({}, false).empty());
}

// The answer looks like that of a real removal, with removed set and the bytes it would free; the
// file on disk is what tells the two apart.
TEST_F(HelperServiceTest, DryRunReportsWithoutRemoving) {
    temp.file("var/log/tool.12", 9000);
    const auto results = service.removeItems({root("var/log/tool.12")}, true);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].removed);
    EXPECT_GT(results[0].freedBytes, 0);
    EXPECT_TRUE(fs::exists(root("var/log/tool.12")));
}

// Entries named like rotated logs that are not a rotated log no one writes stay, each with its reason.
TEST_F(HelperServiceTest, OnlyAPlainRotatedLogNoOneWritesGoes) {
    temp.file("var/log/messages.10", 100);
    temp.file("var/log/dpkg.log.2.gz", 100);
    temp.file("var/log/original.log", 100);
    // Gives one file two names. Removing hard.1 would free no space while original.log still holds
    // the data, so a second link is a reason to stay.
    fs::create_hard_link(root("var/log/original.log"), root("var/log/hard.1"));
    temp.dir("var/log/folder.gz");
    temp.file("var/log/folder.gz/inside", 100);
    // An ordinary blocking open for reading would hang on this FIFO, since it has no writer. The
    // kind of entry therefore has to be settled without such an open.
    ASSERT_EQ(::mkfifo(root("var/log/fifo.1").c_str(), 0600), 0);
    // Binding is enough to create the socket's entry in the folder; nothing has to listen or
    // connect.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root("var/log/sock.1");
    // Strictly less, because strcpy also writes the terminating zero into this fixed-size array. A
    // long temporary directory name fails here instead of overrunning it.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Creating a device node needs privileges that a test run may lack. The result is kept, and
    // the case is added below only when the node was made.
    const bool devices = ::mknod(root("var/log/null.1").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    fs::create_symlink(root("var/log/original.log"), root("var/log/link.old"));
    temp.file("var/log/live.log.1", 100);
    // A writer that still has the file open, as a logger rotating late would.
    const int writer = ::open(root("var/log/live.log.1").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The writer is another process, as a logger is.
    const pid_t holder = ::fork();
    // The child got its own copy of the open descriptor from fork; O_CLOEXEC would close it only
    // on exec, which does not happen here. After the parent closes its copy, the child alone keeps
    // the log in use until it is killed. _exit skips destructors, so the child would not clean up
    // the parent's temporary directory.
    if (holder == 0) {
        ::pause();
        ::_exit(0);
    }
    ::close(writer);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    struct Case {
        std::string name;
        std::optional<std::string> reason;
    };
    // Two names go and the others stay. The names all pass the rule for rotated logs, so each
    // reason comes from looking at the entry itself.
    std::vector<Case> cases{{"messages.10", std::nullopt}, {"dpkg.log.2.gz", std::nullopt},
                            {"hard.1", "hardLinked"},      {"folder.gz", "notAFile"},
                            {"fifo.1", "notAFile"},        {"sock.1", "notAFile"},
                            {"link.old", "symlink"},       {"live.log.1", "inUse"}};
    if (devices) cases.push_back({"null.1", "notAFile"});
    for (const auto& c : cases) {
        const auto results = service.removeItems({root("var/log/" + c.name)}, false);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].reason, c.reason) << c.name;
        // A reason and a removal exclude each other: removed is true exactly when no reason is
        // given.
        EXPECT_EQ(results[0].removed, !c.reason) << c.name;
        // symlink_status looks at the entry and does not follow it, so link.old is judged as a
        // link and not by the log it points to.
        EXPECT_EQ(fs::exists(fs::symlink_status(root("var/log/" + c.name))), c.reason.has_value()) << c.name;
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(listener);
    // The refused entries must also leave what is behind them alone: the folder's content, and the
    // file that both the hard link and the symlink lead to.
    EXPECT_TRUE(fs::exists(root("var/log/folder.gz/inside")));
    EXPECT_TRUE(fs::exists(root("var/log/original.log")));
}

// The link has a name the log rule admits and leads to a folder outside the root. Whatever the
// answer says, the data behind it has to survive.
TEST_F(HelperServiceTest, ALinkedEntryIsNeverFollowed) {
    TempDir outside;
    outside.file("precious/data", 100);
    fs::create_directories(root("var/log"));
    fs::create_directory_symlink(outside / "precious", root("var/log/link.1"));
    const auto results = service.removeItems({root("var/log/link.1")}, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(fs::exists(outside / "precious/data"));
}

// Adds helpers for startup items to the service fixture: property lists, systemd units, autostart
// entries and the links that enable units.
class LaunchItemTest : public HelperServiceTest {
protected:
    // Writes the entries as an XML property list below the temporary root and returns the full
    // path, ready to be passed to removeLaunchItem.
    std::string item(std::string_view relative, PropertyList::Dictionary entries) {
        return temp.write(relative, PropertyList(std::move(entries)).xml());
    }
    // Refusals come in two forms: the bare path when the item's place, name or form rules it out,
    // and the path followed by a cause when the item was read and its program decided.
    HelperResponse notAllowed(const std::string& text) const {
        return HelperResponse::failure(HelperFailure::notAllowed(text));
    }
};

TEST_F(LaunchItemTest, ABrokenItemIsRemovedWithoutAnyCommand) {
    const auto plist = item("Library/LaunchDaemons/org.example.gone.plist",
                            {{"Label", "org.example.gone"}, {"Program", root("opt/gone/daemon")}});

    const auto dry = service.removeLaunchItem(plist, true);
    // The dry run gives the same kind of answer as a removal, with 0 bytes freed, while the file
    // stays.
    EXPECT_EQ(dry, HelperResponse::items({ItemResult{plist, true, 0, std::nullopt}}));
    EXPECT_TRUE(fs::exists(plist));

    const auto response = service.removeLaunchItem(plist, false);
    const auto& items = std::get<std::vector<ItemResult>>(response.payload);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].path, plist);
    EXPECT_TRUE(items[0].removed);
    EXPECT_FALSE(fs::exists(plist));
    // Removing a property list is a matter of deleting the file; no service manager is told.
    EXPECT_TRUE(runner->calls().empty());
}

// Program decides when it is a string. With a number there, as in the second case, the first of
// ProgramArguments is used instead and is found alive. An item that names no program at all counts
// as broken and may go.
TEST_F(LaunchItemTest, ProgramKeysDecideWhetherTheItemIsBroken) {
    temp.file("opt/alive/daemon", 10);
    const std::string alive = root("opt/alive/daemon");
    struct Case {
        PropertyList::Dictionary entries;
        bool refused;
    };
    const std::vector<Case> cases{
        {{{"Label", "a.b"}, {"Program", alive}}, true},
        {{{"Label", "a.b"}, {"Program", std::int64_t{3}}, {"ProgramArguments", PropertyList::Array{alive}}},
         true},
        {{{"Label", "a.b"}, {"ProgramArguments", PropertyList::Array{}}}, false},
        {{{"Label", "a.b"}}, false},
    };
    // The index gives each case a file of its own, since refused items stay on disk.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto plist = item("Library/LaunchAgents/case" + std::to_string(i) + ".plist", cases[i].entries);
        const auto response = service.removeLaunchItem(plist, false);
        if (cases[i].refused) {
            EXPECT_EQ(response, notAllowed(plist + ": its program still exists")) << i;
            EXPECT_TRUE(fs::exists(plist));
        } else {
            EXPECT_EQ(response.kind(), HelperResponse::Kind::items) << i;
            EXPECT_FALSE(fs::exists(plist)) << i;
        }
    }
}

// An item with a label and no program would be removable, as the test before shows. Most items
// here are just that apart from one flaw, so the refusal rests on the flaw and not on a working
// program.
TEST_F(LaunchItemTest, RefusesWhatIsNotAPlainBrokenThirdPartyItem) {
    const std::string daemons = "Library/LaunchDaemons/";
    const auto system = item(daemons + "system.plist", {{"Label", "com.apple.thing"}});
    // The label is plain data in the file, but one with shell characters or a slash is refused
    // rather than cleaned up.
    const auto shellish = item(daemons + "shell.plist", {{"Label", "x; rm -rf /"}});
    const auto slash = item(daemons + "slash.plist", {{"Label", "a/b"}});
    const auto unlabelled = item(daemons + "nolabel.plist", {{"Program", "/nonexistent"}});
    const auto nested = item(daemons + "sub/nested.plist", {{"Label", "a.b"}});
    const auto wrongName = item(daemons + "item.txt", {{"Label", "a.b"}});
    const auto outsideFolder = item("Library/Other/item.plist", {{"Label", "a.b"}});
    const auto notPlist = temp.write(daemons + "garbage.plist", "not a property list");
    // Parses well as a property list, but an array at the top has no keys to read a label from.
    const auto topArray = temp.write(daemons + "array.plist", PropertyList(PropertyList::Array{"x"}).xml());
    // One byte above the limit the service itself declares, so the test follows the limit when it
    // changes.
    const auto huge =
        temp.write(daemons + "huge.plist", std::string(HelperService::maxLaunchItemBytes + 1, ' '));
    // The target would be a fine item in the right folder. Reached through a link it is refused,
    // and it must still exist at the end.
    const auto target = item("elsewhere/real.plist", {{"Label", "a.b"}});
    fs::create_symlink(target, root(daemons + "link.plist"));
    const auto link = root(daemons + "link.plist");
    fs::create_directories(root(daemons + "folder.plist"));

    for (const auto& path : {system, shellish, slash, unlabelled, nested, wrongName, outsideFolder, notPlist,
                             topArray, huge, link, root(daemons + "folder.plist"),
                             std::string("relative.plist"), root(daemons + "missing.plist")}) {
        EXPECT_EQ(service.removeLaunchItem(path, false), notAllowed(path)) << path;
    }
    EXPECT_TRUE(fs::exists(system));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_TRUE(runner->calls().empty());
}

// The file ending matches in either case, so .PLIST is accepted, while the system label prefix
// matches in lower case only, so COM.APPLE is not taken for it. The removal succeeds only if both
// hold.
TEST_F(LaunchItemTest, LabelPrefixAndNameEndingFollowTheirOwnCaseRules) {
    const auto capital = item("Library/LaunchDaemons/Org.Example.PLIST", {{"Label", "COM.APPLE.lookalike"}});
    EXPECT_EQ(service.removeLaunchItem(capital, false).kind(), HelperResponse::Kind::items);
    EXPECT_FALSE(fs::exists(capital));
}

TEST_F(LaunchItemTest, ABrokenSystemdUnitIsRemovedAndTheSystemsManagerReloaded) {
    using Call = RecordingRunner::Call;
    const std::string gone = root("opt/gone/daemon");
    // The "-" before the path tells systemd to ignore a failing exit and is not part of the
    // program's name. It and the arguments must be stripped, or any program would look missing.
    const auto system = temp.write("etc/systemd/system/gone.service",
                                   "[Unit]\nDescription=x\n[Service]\nExecStart=-" + gone + " --flag\n");
    // An empty ExecStart clears the commands before it, the quotes belong to the syntax and not to
    // the path, and the name is that of a template instance.
    const auto user = temp.write("etc/systemd/user/gone@x.service",
                                 "[Service]\nExecStart=\nExecStart=\"" + gone + "\" a\n");

    EXPECT_EQ(service.removeLaunchItem(system, true),
              HelperResponse::items({ItemResult{system, true, 0, std::nullopt}}));
    // The manager is reloaded after a file has gone, so a dry run must not cause it.
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_TRUE(fs::exists(system));

    const auto removed = service.removeLaunchItem(system, false);
    ASSERT_EQ(removed.kind(), HelperResponse::Kind::items);
    EXPECT_TRUE(std::get<std::vector<ItemResult>>(removed.payload).front().removed);
    EXPECT_FALSE(fs::exists(system));
    EXPECT_EQ(runner->calls(), (std::vector<Call>{{"/usr/bin/systemctl", {"daemon-reload"}}}));

    EXPECT_EQ(service.removeLaunchItem(user, false).kind(), HelperResponse::Kind::items);
    EXPECT_FALSE(fs::exists(user));
    // Still the one reload from before: removing a unit of the user folder does not reload the
    // system's manager.
    EXPECT_EQ(runner->calls().size(), 1u);
}

// The helper judges a unit as the startup list does, so a working unit the list shows as working is
// refused here too, dry run or not.
TEST_F(LaunchItemTest, AUnitIsBrokenOnlyWhenAProgramItNeedsIsMissing) {
    // The cases come from a table kept with the scanning tests. Each has a text, whether it counts
    // as broken and a label for failures, built here from one program that exists and one that
    // does not.
    const auto cases = testing::unitCases("/bin/sh", root("opt/gone/daemon"));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto unit = temp.write("etc/systemd/system/case" + std::to_string(i) + ".service", cases[i].text);
        const auto dry = service.removeLaunchItem(unit, true);
        EXPECT_EQ(dry.kind() == HelperResponse::Kind::items, cases[i].broken) << cases[i].what;
        // Working units are also tried for real and must stay. Broken ones get the dry run alone,
        // so no file goes and no reload is recorded by the end.
        if (!cases[i].broken) {
            EXPECT_EQ(service.removeLaunchItem(unit, false).kind(), HelperResponse::Kind::failure) << cases[i].what;
            EXPECT_TRUE(fs::exists(unit)) << cases[i].what;
        }
    }
    // An entry started over D-Bus needs no Exec line. Having no program is therefore a refusal
    // here, whereas a property list without one counts as broken.
    const auto bus = temp.write("etc/xdg/autostart/bus.desktop", "[Desktop Entry]\nName=Bus\nDBusActivatable=true\n");
    EXPECT_EQ(service.removeLaunchItem(bus, false), notAllowed(bus + ": it names no program"));
    EXPECT_TRUE(fs::exists(bus));
    EXPECT_TRUE(runner->calls().empty());
}

// Removing a broken unit takes its file and the links that lead to exactly that file, wherever the system
// keeps enabling links, and nothing a disable would also take: its "Also=" partner stays enabled, and a
// unit "systemctl link" linked in loses only the link that was removed. The prompt counts what goes.
TEST_F(LaunchItemTest, ARemovedUnitTakesOnlyItsFileAndTheLinksToIt) {
    const std::string gone = root("opt/gone/daemon");
    const auto unit = temp.write("etc/systemd/system/gone.service",
                                 "[Service]\nExecStart=" + gone + "\n[Install]\nWantedBy=multi-user.target\n"
                                 "Also=partner.service\n");
    const auto partner = temp.write("etc/systemd/system/partner.service",
                                    "[Service]\nExecStart=/bin/sh\n[Install]\nWantedBy=multi-user.target\n");
    const auto wants = temp.dir("etc/systemd/system/multi-user.target.wants");
    const auto requires_ = temp.dir("etc/systemd/system/default.target.requires");
    const auto upholds = temp.dir("run/systemd/system/graphical.target.upholds");
    const auto vendorWants = temp.dir("usr/lib/systemd/system/sockets.target.wants");
    // A relative target is read from the folder that holds the link. This one must count as
    // leading to the unit just like the absolute links below.
    fs::create_symlink("../gone.service", wants + "/gone.service");
    fs::create_symlink(unit, requires_ + "/gone.service");
    // The link bears another name than the unit, so links have to be matched by where they lead
    // and not by what they are called.
    fs::create_symlink(unit, upholds + "/gone-alias.service");
    fs::create_symlink(unit, vendorWants + "/gone.service");
    fs::create_symlink("../partner.service", wants + "/partner.service");
    // Same name, another file: not a link to the unit.
    const auto vendorUnit = temp.write("usr/lib/systemd/system/gone.service", "[Service]\nExecStart=/opt/x\n");
    fs::create_symlink(vendorUnit, temp.dir("etc/systemd/system/timers.target.wants") + "/gone.service");
    // A unit kept elsewhere, linked in with "systemctl link" and enabled through that link.
    const auto kept = temp.write("opt/units/linked.service", "[Service]\nExecStart=" + gone + "\n");
    const auto linkedIn = root("etc/systemd/system/linked.service");
    // This makes a chain: the link in the wants folder leads to linkedIn, which leads to the kept
    // unit. The last part of the test removes the first link and expects the other two to stay.
    fs::create_symlink(kept, linkedIn);
    fs::create_symlink(linkedIn, wants + "/linked.service");

    // The unit and its four links, spread over /etc, /run and /usr/lib and over the wants,
    // requires and upholds folders.
    const std::vector<std::string> goes{unit, wants + "/gone.service", requires_ + "/gone.service",
                                        upholds + "/gone-alias.service", vendorWants + "/gone.service"};
    const auto dry = service.removeLaunchItem(unit, true);
    ASSERT_EQ(dry.kind(), HelperResponse::Kind::items);
    std::vector<std::string> listed;
    for (const auto& item : std::get<std::vector<ItemResult>>(dry.payload)) listed.push_back(item.path);
    // The unit has to come first, because the prompt names the first target. The order of the
    // links is left open, so the rest is compared as sets.
    EXPECT_EQ(listed.front(), unit);
    EXPECT_EQ((std::set<std::string>(listed.begin(), listed.end())),
              (std::set<std::string>(goes.begin(), goes.end())));
    // Sets hide repeats; comparing sizes as well catches a link that is listed twice.
    EXPECT_EQ(listed.size(), goes.size());

    authority->approvals.clear();
    // Goes through handle this time, since that is where the approval is asked.
    const auto removed = send(HelperRequest::removeLaunchItem(unit, false));
    ASSERT_EQ(removed.kind(), HelperResponse::Kind::items);
    for (const auto& item : std::get<std::vector<ItemResult>>(removed.payload))
        EXPECT_TRUE(item.removed) << item.path;
    // The prompt names the unit file and counts every link that goes with it.
    std::vector<Approvals::Target> targets;
    // The expected prompt is built from what the dry run listed, so the preview and the approved
    // removal have to cover the same five paths.
    for (const auto& path : listed) targets.push_back({path, std::nullopt});
    EXPECT_EQ(authority->approvals, (std::vector<Approval>{Approvals::removal(targets)}));
    // With the unit gone, a leftover link would dangle, and a check that follows links would
    // report it as absent. Looking at the entry itself exposes it.
    for (const auto& path : goes) EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
    for (const auto& path : {partner, wants + "/partner.service", vendorUnit,
                             root("etc/systemd/system/timers.target.wants/gone.service"), linkedIn,
                             wants + "/linked.service"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << path;

    const auto link = send(HelperRequest::removeLaunchItem(wants + "/linked.service", false));
    ASSERT_EQ(link, HelperResponse::items({ItemResult{wants + "/linked.service", true, 0, std::nullopt}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(wants + "/linked.service")));
    EXPECT_TRUE(fs::is_symlink(linkedIn));
    EXPECT_TRUE(fs::exists(kept));
    // Each recorded command must be a plain reload. A disable would show up here, and it would
    // also have acted on the partner named in "Also=".
    for (const auto& call : runner->calls())
        EXPECT_EQ(call, (RecordingRunner::Call{"/usr/bin/systemctl", {"daemon-reload"}}));
}

// The %U after the program is a placeholder for arguments and plays no part in the check. Nothing
// has to be reloaded for an autostart entry.
TEST_F(LaunchItemTest, ABrokenAutostartEntryIsRemovedWithoutAnyCommand) {
    const auto entry = temp.write("etc/xdg/autostart/gone.desktop",
                                  "[Desktop Entry]\nName=Gone\nExec=" + root("opt/gone/tray") + " %U\n");
    EXPECT_EQ(service.removeLaunchItem(entry, false).kind(), HelperResponse::Kind::items);
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(LaunchItemTest, LinuxItemsStayUnlessTheyArePlainBrokenFilesInTheirFolders) {
    temp.file("opt/alive/daemon", 10);
    const std::string alive = root("opt/alive/daemon");
    // The program is looked up by its path as written, not below the temporary root. That is why
    // tests spell out the root for their own programs and can use /bin/sh for one that is there.
    const auto working = temp.write("etc/systemd/system/alive.service", "[Service]\nExecStart=" + alive + "\n");
    // A bare name is looked for where the system keeps programs; "sh" is always there.
    const auto bare = temp.write("etc/xdg/autostart/bare.desktop", "[Desktop Entry]\nExec=sh -c true\n");
    // The name begins with a dash, which a command line tool could read as an option. It is
    // refused although its program is missing.
    const auto flagged = temp.write("etc/systemd/system/-x.service", "[Service]\nExecStart=/gone\n");
    const auto timer = temp.write("etc/systemd/system/gone.timer", "[Timer]\n");
    // A regular file inside a wants folder. Only links are taken from there, so the unit stays.
    const auto nested = temp.write("etc/systemd/system/multi-user.target.wants/gone.service",
                                   "[Service]\nExecStart=/gone\n");
    const auto wrongFolder = temp.write("etc/systemd/gone.service", "[Service]\nExecStart=/gone\n");
    const auto notDesktop = temp.write("etc/xdg/autostart/gone.txt", "[Desktop Entry]\nExec=/gone\n");
    // A link to /dev/null is how systemd masks a unit. Removing it would unmask the unit, so it is
    // refused.
    fs::create_symlink("/dev/null", root("etc/systemd/system/masked.service"));

    // These two were read and their programs found, so the answer gives the cause. The rest below
    // are turned down with the path alone.
    EXPECT_EQ(service.removeLaunchItem(working, false), notAllowed(working + ": its program still exists"));
    EXPECT_EQ(service.removeLaunchItem(bare, false), notAllowed(bare + ": its program still exists"));
    for (const auto& path : {flagged, timer, nested, wrongFolder, notDesktop, root("etc/systemd/system/masked.service")})
        EXPECT_EQ(service.removeLaunchItem(path, false), notAllowed(path)) << path;
    for (const auto& path : {working, bare, flagged, timer, nested, wrongFolder, notDesktop})
        EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(runner->calls().empty());
}

// The judgement the startup scanner makes: a program named through a specifier or a variable cannot be
// checked, and the last command list with its drop-ins is the one that runs.
TEST_F(LaunchItemTest, ABrokenProgramIsJudgedAsTheScannerJudgesIt) {
    const std::string gone = root("opt/gone/daemon");
    // %h stands for the home directory of whichever user runs the unit, so there is no single path
    // to test for.
    const auto home =
        temp.write("etc/systemd/user/notes.service", "[Service]\nExecStart=%h/.local/bin/notes\n");
    const auto variable =
        temp.write("etc/xdg/autostart/tray.desktop", "[Desktop Entry]\nExec=$HOME/bin/tray\n");
    // Not being able to check is kept apart from missing: the item stays, and the text says why.
    for (const auto& path : {home, variable})
        EXPECT_EQ(service.removeLaunchItem(path, false),
                  notAllowed(path + ": its program cannot be checked"));
    // The unit names a missing program, but its drop-in replaces the command with one that is there.
    const auto fixed = temp.write("etc/systemd/system/fixed.service", "[Service]\nExecStart=" + gone + "\n");
    // The empty line discards the command from the unit file, and the next one sets a program that
    // exists. Judged by the main file alone, this working unit would be removed.
    temp.write("etc/systemd/system/fixed.service.d/override.conf",
               "[Service]\nExecStart=\nExecStart=/bin/sh\n");
    EXPECT_EQ(service.removeLaunchItem(fixed, false), notAllowed(fixed + ": its program still exists"));
    for (const auto& path : {home, variable, fixed}) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(runner->calls().empty());
}

// A unit an administrator enabled from the packages' folder goes by its link only; nothing outside the
// startup folders is touched.
TEST_F(LaunchItemTest, AnEnabledBrokenUnitLosesItsLinkAndKeepsItsFile) {
    using Call = RecordingRunner::Call;
    // The unit itself lies outside the folders that startup items may be removed from, so it can
    // be judged through its link but not deleted.
    const auto unit = temp.write("usr/lib/systemd/system/gone.service",
                                 "[Service]\nExecStart=" + root("opt/gone/daemon") + "\n");
    temp.dir("etc/systemd/system/multi-user.target.wants");
    const auto link = root("etc/systemd/system/multi-user.target.wants/gone.service");
    fs::create_symlink(unit, link);
    const auto alive = temp.write("usr/lib/systemd/system/alive.service", "[Service]\nExecStart=/bin/sh\n");
    const auto aliveLink = root("etc/systemd/system/multi-user.target.wants/alive.service");
    fs::create_symlink(alive, aliveLink);
    // Leads to the same broken unit, but from one folder too deep, so its place alone rules it
    // out.
    const auto deeper = root("etc/systemd/system/x/multi-user.target.wants/gone.service");
    temp.dir("etc/systemd/system/x/multi-user.target.wants");
    fs::create_symlink(unit, deeper);

    EXPECT_EQ(service.removeLaunchItem(unit, false), notAllowed(unit));
    EXPECT_EQ(service.removeLaunchItem(deeper, false), notAllowed(deeper));
    EXPECT_EQ(service.removeLaunchItem(aliveLink, false),
              notAllowed(aliveLink + ": its program still exists"));
    EXPECT_TRUE(runner->calls().empty());

    // The answer lists just the link, with 0 bytes freed, because the file it leads to keeps its
    // space.
    EXPECT_EQ(service.removeLaunchItem(link, false),
              HelperResponse::items({ItemResult{link, true, 0, std::nullopt}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(unit));
    // The three refusals before caused no reload; the one removal causes exactly one.
    EXPECT_EQ(runner->calls(), (std::vector<Call>{{"/usr/bin/systemctl", {"daemon-reload"}}}));

    // A unit another one needs is enabled the same way, from a "*.requires" folder.
    temp.dir("etc/systemd/system/multi-user.target.requires");
    const auto required = root("etc/systemd/system/multi-user.target.requires/gone.service");
    fs::create_symlink(unit, required);
    EXPECT_EQ(service.removeLaunchItem(required, false),
              HelperResponse::items({ItemResult{required, true, 0, std::nullopt}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(required)));
    EXPECT_TRUE(fs::exists(unit));
}

TEST(LinuxStartupFileTest, ServiceNamesThatMayGoToTheServiceTool) {
    using namespace LinuxStartupFile;
    // The backslash has to be allowed, since systemd writes an escaped dash as \x2d in unit names.
    EXPECT_TRUE(isValidServiceName("a-b@c\\x2d.service"));
    // Refused are another ending, a name with nothing before the ending, a leading dash that would
    // look like an option, and a blank, a slash or a semicolon.
    for (const auto* name : {"x.timer", ".service", "-x.service", "a b.service", "a/b.service", "a;b.service"})
        EXPECT_FALSE(isValidServiceName(name)) << name;
}

// The log page the root-only command would fetch: 310 K, 4 % spare under a 10 % threshold, 1234 hours.
bool fixtureHealthLog(const fs::path& device, std::span<std::uint8_t, 512> page) {
    // Answers for the controller nvme0 and not for the disk nvme0n1, so the service has to find
    // its way from the disk to its controller. False means that no log could be read.
    if (device.filename() != "nvme0") return false;
    // The flag agrees with the values below, 4 % spare against a threshold of 10 %, and comes back
    // as criticalWarning 1.
    page[0] = NVMeHealthLog::spareBelowThreshold;
    // 0x36 is 54 and the next byte adds 1 times 256, which gives 310 K. The test expects 37
    // degrees Celsius, that is 310 less 273.
    page[1] = 0x36; // 310 K, little-endian
    page[2] = 0x01;
    page[3] = 4;
    page[4] = 10;
    page[5] = 7;
    // 0xD2 is 210 and the next byte adds 4 times 256, which gives 1234. Bytes not written here
    // keep what the caller put there, and the test expects zeros in them.
    page[128] = 0xD2; // power-on hours 1234
    page[129] = 0x04;
    return true;
}

// What the drive request answers for a fixture machine, with the root-only log command substituted.
TEST(HelperDriveHealth, TheLogOfTheDriveBehindTheRootFileSystem) {
    testing::DriveFixture fixture;
    // The blanks at the end of the model imitate a padded field; the expected answer has them
    // trimmed.
    const auto nvme = fixture.nvmeDisk("nvme0", "Fixture NVMe 1TB   ", "259:0");
    fixture.partition(nvme, "nvme0n1p2", "259:2");
    const auto sata = fixture.disk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "8:0");
    fixture.partition(sata, "sda1", "8:1");
    // Points the mount table, device information and device folder at the fixture, and replaces
    // the command that reads the log, so the test needs neither root nor a real drive.
    NVMeSmartSources sources{fixture.mountInfo(), fixture.sys(), fixture.dev(), fixtureHealthLog};
    const HelperService service(HelperEnvironment{"/", std::make_shared<RealFileSystem>(),
                                                  std::make_shared<RecordingRunner>(), sources,
                                                  std::make_shared<Approving>()});
    const auto request = HelperCoding::encode(HelperEnvelope{2, HelperRequest::readDriveHealth()});
    // Sends the same request again after each change of the mounts. The one service must read the
    // mount table anew each time, or the second answer would repeat the first.
    const auto answer = [&] {
        return HelperCoding::decode<HelperResponse>(service.handle(request, Caller{1, 1000, 1})).value();
    };

    // The root is mounted from partition 259:2, so the service has to go from that number to the
    // partition, its disk and then the controller.
    fixture.mounts(testing::DriveFixture::mountLine(21, "259:2", "/", "/", "ext4", "/dev/nvme0n1p2"));
    EXPECT_EQ(answer(), HelperResponse::driveHealth(DriveHealth{.criticalWarning = 1,
                                                                .temperatureCelsius = 37,
                                                                .availableSpare = 4,
                                                                .availableSpareThreshold = 10,
                                                                .percentageUsed = 7,
                                                                .powerCycles = 0,
                                                                .powerOnHours = 1234,
                                                                .unsafeShutdowns = 0,
                                                                .mediaErrors = 0,
                                                                .model = "Fixture NVMe 1TB"}));

    const auto noLog =
        HelperResponse::failure(HelperFailure::commandFailed("no NVMe drive behind / gave its health log"));
    // With the root on the SATA disk, the NVMe drive is still present but must not be reported in
    // its place.
    fixture.mounts(testing::DriveFixture::mountLine(21, "8:1", "/", "/", "ext4", "/dev/sda1"));
    EXPECT_EQ(answer(), noLog);
    // Puts the root back on the NVMe drive, so that the missing command is the one cause left for
    // the failure below.
    fixture.mounts(testing::DriveFixture::mountLine(21, "259:2", "/", "/", "ext4", "/dev/nvme0n1p2"));
    sources.readHealthLog = nullptr; // the command fails, as it does without root
    // The runner and the authority are null here: reading the drive's health needs neither of
    // them.
    EXPECT_EQ(
        HelperService(HelperEnvironment{"/", std::make_shared<RealFileSystem>(), nullptr, sources, nullptr})
            .readDriveHealth(),
        noLog);
    // The log command is still missing too, yet the answer names the mount table, because that is
    // read first.
    sources.mountInfo = fixture.at("missing");
    EXPECT_EQ(
        HelperService(HelperEnvironment{"/", std::make_shared<RealFileSystem>(), nullptr, sources, nullptr})
            .readDriveHealth(),
        HelperResponse::failure(HelperFailure::commandFailed("the mount table cannot be read")));
}

} // namespace
} // namespace sorvane
