/*
 * Runs clean-ups through the real application model over a fixture home and compares what the
 * caller gets back, what is left on disk and what the activity log holds. Calls to execute queue
 * up: the first starts at once, the later ones wait their turn, and a state machine logs each
 * step. The two capture classes record log lines into one shared list, which messagesIn then
 * filters by category. Since both empty that list when they are built, a test should keep only one
 * of them alive at a time.
 */
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "cleanup/SupportDirectory.hpp"
#include "core/Log.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::SignalCount;
using testing::waitUntil;
namespace fs = std::filesystem;
using Mode = CleanupItem::Mode;

struct Captured {
    LogLevel level;
    std::string category;
    std::string message;
};

// Guards the list behind captured(). Qt calls a message handler on whichever thread logs, which
// need not be the test's own.
std::mutex capturedMutex;

// Hands out a plain reference and takes no lock itself, so the caller must hold capturedMutex for
// as long as it uses the list.
std::vector<Captured>& captured() {
    static std::vector<Captured> lines;
    return lines;
}

// Copies both views into strings, because the text they point at need not outlive the call.
void capture(LogLevel level, std::string_view category, std::string_view message) {
    const std::scoped_lock lock(capturedMutex);
    captured().push_back({level, std::string(category), std::string(message)});
}

// Records the libraries' log while it lives.
class CapturingSink {
public:
    CapturingSink() {
        // The list is emptied before the sink goes in, so lines left by an earlier test cannot be
        // counted here.
        const std::scoped_lock lock(capturedMutex);
        captured().clear();
        setLogSink(&capture);
    }
    // Passes null instead of putting an earlier sink back, so these do not nest. The recorded
    // lines stay readable until the next capture starts.
    ~CapturingSink() { setLogSink(nullptr); }
    // A copy would end the recording from its own destructor while the first object still lives.
    CapturingSink(const CapturingSink&) = delete;
    CapturingSink& operator=(const CapturingSink&) = delete;
};

// Collects the warnings of the application's logging categories while it lives.
class CapturingWarnings {
public:
    CapturingWarnings() {
        const std::scoped_lock lock(capturedMutex);
        captured().clear();
        previous_ = qInstallMessageHandler(&handle);
    }
    ~CapturingWarnings() { qInstallMessageHandler(previous_); }
    CapturingWarnings(const CapturingWarnings&) = delete;
    CapturingWarnings& operator=(const CapturingWarnings&) = delete;

private:
    // Static because Qt takes a plain function pointer. Other message types are dropped, and
    // nothing is passed on to the previous handler, so messages are not printed while this is
    // installed.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type != QtWarningMsg) return;
        const std::scoped_lock lock(capturedMutex);
        // The category pointer may be null, and building a string from null is undefined, so it
        // becomes an empty string first.
        captured().push_back(
            {LogLevel::warning, context.category ? context.category : "", message.toStdString()});
    }

    // What qInstallMessageHandler returned, to be put back at the end. Installing null restores
    // Qt's default handler, so the initial value is a valid one too.
    QtMessageHandler previous_ = nullptr;
};

// Returns copies in the order they were logged, so the caller can compare them after the lock is
// released.
std::vector<std::string> messagesIn(std::string_view category) {
    const std::scoped_lock lock(capturedMutex);
    std::vector<std::string> messages;
    for (const Captured& line : captured())
        if (line.category == category) messages.push_back(line.message);
    return messages;
}

class ExecuteTest : public AppModelTest {
protected:
    // The size is the caller's word and is not read from the file, so the tests pass the length of
    // what they wrote.
    CleanupItem trashItem(const std::string& path, std::int64_t size = 0) {
        return CleanupItem{path, home.str(), ByteCount{size}, Mode::trash};
    }
    // A timeout fails the test but still returns. The result is read only when there is exactly
    // one, because a cancelled future can finish with none; an empty result stands in otherwise.
    static CleanupResult await(QFuture<CleanupResult> future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.isFinished() && future.resultCount() == 1 ? future.result() : CleanupResult{};
    }
    // Runs one clean-up to its end.
    static CleanupResult run(AppModel& model, std::vector<CleanupItem> items) {
        return await(model.execute(std::move(items), "junk", std::nullopt));
    }
};

TEST_F(ExecuteTest, OverlappingCleanupsRunInCallOrderEachWithTheSettingsOfItsTurn) {
    const auto model = makeModel();
    const std::string first = home.write("first.bin", "12345");
    const std::string third = home.write("third.bin", "123");
    // Atomic so that the reply may run on another thread than the checks below.
    std::atomic<int> helperCalls = 0;
    std::atomic<bool> helperDryRun = false;
    // Answers for the first path only, as removed with 40 bytes, and touches nothing on disk. It
    // also notes which mode the request asked for.
    helper.reply = [&](const HelperRequest& request) -> std::expected<HelperResponse, HelperClientError> {
        ++helperCalls;
        const auto& remove = std::get<HelperRequest::RemoveItems>(request.payload);
        helperDryRun = remove.dryRun;
        return HelperResponse::items({ItemResult{remove.paths.at(0), true, 40, std::nullopt}});
    };
    const CleanupItem system{"/var/cache/sorvane-test", "/var/cache", ByteCount{40}, Mode::helper};

    std::vector<std::string> finished;
    // Notes the name and passes the result on. The future it returns finishes after the name is in
    // the list, so waiting for that future is enough to read the order.
    const auto noting = [&finished](QFuture<CleanupResult> future, std::string name) {
        return future.then([&finished, name](CleanupResult result) {
            finished.push_back(name);
            return result;
        });
    };
    auto futureA = noting(model->execute({trashItem(first, 5), system}, "junk", std::nullopt), "a");
    auto futureB = noting(model->execute({system}, "startup", "launch items"), "b");
    auto futureC = noting(model->execute({trashItem(third, 3)}, "privacy", std::nullopt), "c");
    // Changed after all three asked: only the waiting two may see it.
    helper.setStatus(HelperStatus::enabled());
    model->setHelperStatus(HelperStatus::enabled());
    model->setDryRun(true);

    // Waiting for the last one is enough: with the queue in call order, the first two have
    // finished by then and their results can be read directly.
    const CleanupResult c = await(futureC);
    EXPECT_EQ(finished, (std::vector<std::string>{"a", "b", "c"}));
    const CleanupResult a = futureA.result();
    const CleanupResult b = futureB.result();

    // The first ran for real, without the helper.
    EXPECT_EQ(a.removedItems, 1);
    // The helper was not enabled when this one started, so the system item is skipped with a
    // reason while the file beside it still goes.
    EXPECT_EQ(a.skipped, (std::vector<CleanupResult::Skip>{{system.path, "helper-unavailable"}}));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(dataHome / "Trash/files/first.bin"));
    // The second had the helper, asked for a dry run.
    EXPECT_EQ(helperCalls, 1);
    EXPECT_TRUE(helperDryRun);
    // A dry run counts what it would have removed, so these figures look like those of a real run.
    EXPECT_EQ(b.removedItems, 1);
    EXPECT_EQ(b.freedBytes, 40);
    // The third only reported.
    EXPECT_EQ(c.removedItems, 1);
    EXPECT_TRUE(fs::exists(third));

    // Dry runs are logged as well, in the order they ran, and only the dryRun flag tells them
    // apart.
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].kind, "junk");
    EXPECT_EQ(entries[0].removedItems, 1);
    // Moved to the Trash, not freed.
    EXPECT_EQ(entries[0].freedBytes, 0);
    EXPECT_EQ(entries[0].trashedBytes, 5);
    EXPECT_EQ(entries[0].skippedItems, 1);
    EXPECT_FALSE(entries[0].dryRun);
    EXPECT_EQ(entries[1].kind, "startup");
    EXPECT_EQ(entries[1].detail, "launch items");
    EXPECT_TRUE(entries[1].dryRun);
    EXPECT_EQ(entries[2].kind, "privacy");
    EXPECT_TRUE(entries[2].dryRun);

    // Three starts, three finishes and one dismiss. A finish with others waiting begins the next
    // and stays in working; only the last one shows a result, which is then dismissed.
    EXPECT_EQ(model->cleanRun().log.text(), "clean: idle --start--> working [beginClean]\n"
                                            "clean: working --start--> working [waitForTurn]\n"
                                            "clean: working --start--> working [waitForTurn]\n"
                                            "clean: working --finished--> working [beginNext]\n"
                                            "clean: working --finished--> working [beginNext]\n"
                                            "clean: working --finished--> done [showResult]\n"
                                            "clean: done --dismiss--> idle [clearResult]");
    EXPECT_EQ(model->cleanRun().state, (CleanMachine::State{CleanPhase::idle, 0}));
}

TEST_F(ExecuteTest, OneCleanupLogsItsThreeTransitionsToTheStateCategory) {
    const auto model = makeModel();
    // Goes in after the model is built, so nothing logged during its start-up is compared.
    const CapturingSink sink;
    SignalCount runChanged(model.get(), &AppModel::cleanRunChanged);
    const auto result = run(*model, {});
    EXPECT_EQ(result.removedItems, 0);
    EXPECT_EQ(messagesIn("state"), (std::vector<std::string>{"clean: idle --start--> working [beginClean]",
                                                             "clean: working --finished--> done [showResult]",
                                                             "clean: done --dismiss--> idle [clearResult]"}));
    // One signal for each transition.
    EXPECT_EQ(runChanged.count(), 3);
    // An empty clean-up is still an entry.
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].removedItems, 0);
}

TEST_F(ExecuteTest, DryRunAndInertModeOnlyReport) {
    struct Case {
        const char* name;
        bool dryRun;
        QStringList arguments;
        // Whether the file is really gone afterwards. The logged dryRun flag is expected to be its
        // opposite.
        bool removes;
    };
    const Case cases[] = {
        {"real", false, {}, true},
        {"dry run", true, {}, false},
        {"inert", false, {QStringLiteral("-snapshot")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the model is built, so the new model starts with it. The inert case
        // leaves it false, so there the argument alone must hold the removal back.
        settings->setValue(QStringLiteral("dryRun"), c.dryRun);
        const auto model = makeModel(c.arguments);
        const std::string file = home.write("old.iso", "1234567");
        const auto result = run(*model, {trashItem(file, 7)});
        EXPECT_EQ(result.removedItems, 1);
        EXPECT_EQ(result.trashedBytes, 7);
        EXPECT_EQ(fs::exists(file), !c.removes);
        // The three cases share one home and therefore one log, so only the newest entry belongs
        // to this case.
        EXPECT_EQ(model->activityLog().entries().back().dryRun, !c.removes);
        // Clears what a reporting run left behind. After the real run the file is already gone,
        // and remove then returns false without throwing.
        fs::remove(file);
    }
}

// System junk the administrator did not approve: the rest of the clean-up goes on, the system files are
// kept under their own word, and the alert says no approval was given instead of a failed task.
TEST_F(ExecuteTest, SystemItemsNoAdministratorApprovedAreKeptAndSaidSo) {
    helper.setStatus(HelperStatus::enabled());
    const auto model = makeModel();
    model->setHelperStatus(HelperStatus::enabled());
    helper.reply = [](const HelperRequest&) -> std::expected<HelperResponse, HelperClientError> {
        return std::unexpected(HelperClientError::helper(HelperFailure::notAuthorized(
            "the administrator's approval was dismissed", HelperFailure::NotAuthorized::Reason::dismissed)));
    };
    const std::string file = home.write(".cache/thumbnails/large/a.png", "1234");
    const CleanupItem system{"/var/log/syslog.2.gz", "/var/log", ByteCount{40}, Mode::helper};

    const auto result = run(*model, {trashItem(file, 4), system});
    EXPECT_EQ(result.removedItems, 1);
    // The helper was reached and refused, which has its own reason, unlike the
    // "helper-unavailable" of a helper that is not enabled.
    EXPECT_EQ(result.skipped, (std::vector<CleanupResult::Skip>{{system.path, "not-authorized"}}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(model->errorText(), model->t().string(QStringLiteral("error.helperApprovalDismissed")));
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].removedItems, 1);
    EXPECT_EQ(entries[0].skippedItems, 1);
}

TEST_F(ExecuteTest, AnUnwritableActivityLogIsLoggedAndTheCallerStillGetsItsResult) {
    const auto model = makeModel();
    // The data folder cannot be made where a file stands.
    home.write(".local/share/Sorvane", "not a folder");
    const std::string file = home.write("film.mkv", "12");
    // Installed only after the model and the files are set up, so the single warning expected
    // below comes from the clean-up.
    const CapturingWarnings warningsLogged;
    const auto result = run(*model, {trashItem(file, 2)});
    EXPECT_EQ(result.removedItems, 1);
    EXPECT_TRUE(model->activityLog().entries().empty());
    const auto warnings = messagesIn("stores");
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("activity log"), std::string::npos);
    // The failed write must not leave the run stuck in working, where later clean-ups would wait
    // behind it.
    EXPECT_EQ(model->cleanRun().state.phase, CleanPhase::idle);
}

// A Linux home keeps its own layout: what an earlier build wrote under "~/Library" moves into the data
// home at the first start, and the first clean-up logs there.
TEST_F(ExecuteTest, DataLivesInTheXdgDataHomeAndAnEarlierLibraryFolderMovesThere) {
    // This line has no detail and no trashed bytes, and must still be read as an entry.
    const std::string earlier = R"({"date":"2026-01-02T03:04:05Z","kind":"junk","removedItems":1,)"
                                R"("freedBytes":5,"skippedItems":0,"dryRun":false})";
    // Has to be in place before the model is built, since that is when the move happens.
    home.write("Library/Application Support/Sorvane/activity.log", earlier + "\n");
    const auto model = makeModel();
    EXPECT_FALSE(fs::exists(home.path() / "Library"));
    ASSERT_EQ(model->activityLog().entries().size(), 1U);

    const std::string file = home.write("film.mkv", "12");
    EXPECT_EQ(run(*model, {trashItem(file, 2)}).removedItems, 1);
    const fs::path data = home.path() / ".local/share/Sorvane";
    EXPECT_EQ(model->activityLog().file, data / "activity.log");
    // Opens the expected folder independently of the model: the moved line plus the one just
    // written make two.
    EXPECT_EQ(ActivityLog(data, 1'000'000).entries().size(), 2U);
    EXPECT_FALSE(fs::exists(home.path() / "Library"));
}

// Quitting in the middle of a clean-up: the one under way still ends, and its line is in the log.
TEST_F(ExecuteTest, CleanupsStillOpenWhenTheModelGoesAreCancelledButTheRunningOneIsLogged) {
    auto model = makeModel();
    const std::string file = home.write("a.bin", "1");
    const auto running = model->execute({trashItem(file, 1)}, "junk", std::nullopt);
    // Queued behind the first, so it has not begun when the model goes.
    const auto waiting = model->execute({}, "junk", std::nullopt);
    EXPECT_TRUE(model->cleaningUp());
    // Nothing below waits, so the destructor itself must let the running clean-up end and settle
    // both futures before it returns.
    model.reset();
    EXPECT_TRUE(running.isFinished());
    // Cancelled although its file was removed, so callers holding this future get no result from
    // it.
    EXPECT_TRUE(running.isCanceled());
    EXPECT_TRUE(waiting.isFinished());
    EXPECT_TRUE(waiting.isCanceled());

    EXPECT_FALSE(std::filesystem::exists(file));
    const auto entries = ActivityLog(SupportDirectory::url(XdgHomes::under(home.str())), 1'000'000).entries();
    // Empty clean-ups are logged when they run, so a single entry also shows that the waiting one
    // never did.
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "junk");
    EXPECT_EQ(entries[0].removedItems, 1);
}

} // namespace
} // namespace sorvane
