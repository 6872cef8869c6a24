#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <QPromise>
#include <QTest>

#include "app/privacy/PrivacyModel.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::ensureCoreApplication;
using testing::waitUntil;
using Strings = std::unordered_set<std::string>;

// Each pair is a path and whether a running program holds it. A held item carries "firefox" in
// inUseBy and a free one carries nothing, which is the difference the clean test relies on.
JunkGroup groupOf(const std::string& id, const std::vector<std::pair<std::string, bool>>& items) {
    JunkGroup group;
    group.rule.id = id;
    group.rule.root = "~/.mozilla/firefox";
    for (const auto& [path, inUse] : items)
        group.items.push_back(
            JunkItem{.path = CanonicalPath::parse(path).value(),
                     .size = ByteCount{10},
                     .inUseBy = inUse ? std::optional<std::string>("firefox") : std::nullopt});
    return group;
}

// Scans answer the queued reports in turn; a scan waits while `gate` is closed.
struct Fixture {
    // Taken from the front, one for each scan started. Once the queue is empty a scan finds an
    // empty report, so a test that needs no particular second answer queues only one.
    std::vector<JunkReport> reports;
    // Open at the start. It is shared so that a scan function keeps its own reference to the flag
    // and needs nothing else of the fixture while it waits.
    std::shared_ptr<std::atomic<bool>> gate = std::make_shared<std::atomic<bool>>(true);
    // One entry for each call of the executor, with its kind at the same index in `kinds`.
    std::vector<std::vector<CleanupItem>> executed;
    std::vector<std::string> kinds;
    // While this is set, a clean receives its future and stays unfinished until the test finishes
    // the promise. Left null, a clean gets a ready result of 1 item and 10 bytes.
    std::shared_ptr<QPromise<CleanupResult>> held;
    // The last member, so it is destroyed first, while the queue and the records its callbacks
    // reach through `this` still exist. The final argument is the inert flag.
    PrivacyModel model{"/home/u", RuleSet{}, std::make_shared<StaticRunningApps>(Strings{}), false};

    Fixture() {
        ensureCoreApplication();
        // The report is picked when the factory is called, not when the returned function runs, so
        // the queue follows the order in which scans start. With two reports queued, the first two
        // scans get them in turn and a third gets an empty one.
        model.setScanFactory([this](const PrivacyModel&, Strings, IgnoreList) {
            JunkReport next = reports.empty() ? JunkReport{} : reports.front();
            if (!reports.empty()) reports.erase(reports.begin());
            // Copies of the report and the gate pointer go into the function, which therefore
            // never touches the queue from wherever it runs.
            return std::function<JunkReport()>([next, gate = gate] {
                while (!gate->load()) std::this_thread::yield();
                return next;
            });
        });
        model.setExecute(
            [this](std::vector<CleanupItem> items, std::string kind, std::optional<std::string>) {
                executed.push_back(std::move(items));
                kinds.push_back(std::move(kind));
                if (held) return held->future();
                return QtFuture::makeReadyFuture(
                    CleanupResult{.removedItems = 1, .freedBytes = 10, .skipped = {}, .duration = 0});
            });
    }

    // A fatal assertion needs a function that returns void, and it leaves only this helper: after
    // a timeout the calling test carries on with its next line.
    void await(QFuture<void> future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
};

// Both rules are selected, but the second report has only the cookies group, so committing it cuts
// the selection from two rules to one.
TEST(PrivacyModelTest, ScanCommitsAndPrunesTheSelection) {
    Fixture f;
    f.reports = {JunkReport{{groupOf("ff.history", {{"/home/u/.mozilla/firefox/a/places.sqlite", false}}),
                             groupOf("ff.cookies", {{"/home/u/.mozilla/firefox/a/cookies.sqlite", false}})}},
                 JunkReport{{groupOf("ff.cookies", {{"/home/u/.mozilla/firefox/a/cookies.sqlite", false}})}}};
    f.await(f.model.scan());
    ASSERT_TRUE(f.model.report());
    EXPECT_EQ(f.model.report()->groups.size(), 2U);
    EXPECT_EQ(f.model.privacyRun().state.phase, ScanPhase::done);
    f.model.setRuleSelected("ff.history", true);
    f.model.setRuleSelected("ff.cookies", true);
    f.await(f.model.scan());
    EXPECT_EQ(f.model.selectedPrivacyRules(), Strings{"ff.cookies"});
}

TEST(PrivacyModelTest, CleanTrashesFreeItemsOfSelectedGroupsThenRescans) {
    Fixture f;
    const JunkReport first{{groupOf("ff.history", {{"/home/u/.mozilla/firefox/a/places.sqlite", false},
                                                   {"/home/u/.mozilla/firefox/a/held.sqlite", true}}),
                            groupOf("ff.cookies", {{"/home/u/.mozilla/firefox/a/cookies.sqlite", false}})}};
    // The empty second report is for the scan that the clean starts by itself; the test asks for
    // only one.
    f.reports = {first, JunkReport{}};
    f.await(f.model.scan());
    f.model.setRuleSelected("ff.history", true);
    f.await(f.model.clean());

    ASSERT_EQ(f.executed.size(), 1U);
    EXPECT_EQ(f.kinds.front(), "privacy");
    // Of three items one is left: cookies.sqlite belongs to a group that was not selected, and
    // held.sqlite is in use.
    ASSERT_EQ(f.executed.front().size(), 1U);
    EXPECT_EQ(f.executed.front().front().path, "/home/u/.mozilla/firefox/a/places.sqlite");
    EXPECT_EQ(f.executed.front().front().mode, CleanupItem::Mode::trash);
    // A finished clean leaves no selection behind, and its future ends only after the new scan's
    // report is in place, so the checks below need no further wait.
    EXPECT_TRUE(f.model.selectedPrivacyRules().empty());
    ASSERT_TRUE(f.model.privacyResult());
    EXPECT_EQ(f.model.privacyResult()->removedItems, 1);
    EXPECT_EQ(f.model.report(), JunkReport{});
    EXPECT_EQ(f.model.privacyRun().state.phase, ScanPhase::done);
}

TEST(PrivacyModelTest, ACleanWaitsForNoScanAndAScanDuringACleanLeavesItsRunAlone) {
    Fixture f;
    // The one report serves the first scan. The gated scan further down finds the queue empty.
    f.reports = {JunkReport{{groupOf("ff.history", {{"/home/u/.mozilla/firefox/a/places.sqlite", false}})}}};
    f.await(f.model.scan());

    // A clean asked for while a scan runs does nothing.
    f.gate->store(false);
    // Not awaited here: with the gate closed it cannot finish, so the clean on the next line is
    // certain to meet a running scan.
    QFuture<void> scanning = f.model.scan();
    f.await(f.model.clean());
    EXPECT_TRUE(f.executed.empty());
    f.gate->store(true);
    f.await(scanning);

    // A scan during the clean is refused and must not finish the clean's run.
    f.held = std::make_shared<QPromise<CleanupResult>>();
    // Started by hand because no task runner owns this promise; the test itself plays the
    // executor.
    f.held->start();
    QFuture<void> cleaning = f.model.clean();
    // The refused scan's future still finishes, although the clean is held open. A caller awaiting
    // it is not stuck until the clean ends.
    f.await(f.model.scan());
    EXPECT_EQ(f.model.privacyRun().state.phase, ScanPhase::working);
    f.held->addResult(CleanupResult{});
    f.held->finish();
    f.await(cleaning);
    EXPECT_EQ(f.model.privacyRun().state.phase, ScanPhase::done);
}

// Two sequences await one task. The first one's caller starts a clean as soon as it is done; the second
// sequence, whose task is no longer the running one, must not finish the clean's run and commit nothing.
TEST(PrivacyModelTest, ASequenceOnlyFinishesTheTaskItStarted) {
    Fixture f;
    // One report for two scan calls. If the second call started a scan of its own, that scan would
    // take the empty default, and the check for one group below could not tell the shared task's
    // report from a lost one.
    f.reports = {JunkReport{{groupOf("ff.history", {{"/home/u/.mozilla/firefox/a/places.sqlite", false}})}}};
    f.gate->store(false);
    QFuture<void> first = f.model.scan();
    QFuture<void> second = f.model.scan();
    // Set before the gate opens, because the clean starts as soon as the first scan ends and must
    // find the promise already there.
    f.held = std::make_shared<QPromise<CleanupResult>>();
    f.held->start();
    QFuture<void> cleaning;
    // The continuation is attached while the gate is still closed, so it is in place before the
    // first sequence can finish. It writes to `cleaning`, which has to outlive it.
    first.then([&] { cleaning = f.model.clean(); });
    f.gate->store(true);
    f.await(second);
    ASSERT_EQ(f.executed.size(), 1U);
    // The second sequence has ended by now, but the run belongs to the clean, which is still held:
    // the phase stays working and there is no result yet.
    EXPECT_EQ(f.model.privacyRun().state.phase, ScanPhase::working);
    EXPECT_FALSE(f.model.privacyResult());
    ASSERT_TRUE(f.model.report());
    EXPECT_EQ(f.model.report()->groups.size(), 1U);

    // The figures differ from the fixture's ready result of 1 and 10, so a count of 3 can only
    // have come from this promise.
    f.held->addResult(CleanupResult{.removedItems = 3, .freedBytes = 30, .skipped = {}, .duration = 0});
    f.held->finish();
    f.await(cleaning);
    EXPECT_EQ(f.model.privacyRun().state.phase, ScanPhase::done);
    ASSERT_TRUE(f.model.privacyResult());
    EXPECT_EQ(f.model.privacyResult()->removedItems, 3);
}

// What follows the quit on the page is in the presenters' test, with browsers that take their time.
TEST(PrivacyModelTest, QuittingAsksEveryNameOfTheOwnerUnlessInert) {
    // The same call is made on an ordinary model and on an inert one, which must neither ask a
    // program to quit nor start a scan.
    for (const bool inert : {false, true}) {
        ensureCoreApplication();
        PrivacyModel model{"/home/u", RuleSet{}, std::make_shared<StaticRunningApps>(Strings{}), inert};
        std::atomic<int> scans = 0;
        model.setScanFactory([&](const PrivacyModel&, Strings, IgnoreList) {
            ++scans;
            return std::function<JunkReport()>([] { return JunkReport{}; });
        });
        std::mutex mutex;
        std::vector<std::string> quit;
        model.setQuitApplications([&](const std::string& id) {
            // The lock lets the model call this from a thread other than the test's.
            const std::lock_guard lock(mutex);
            quit.push_back(id);
        });
        model.quitBrowser({"firefox", "Firefox-ESR"});
        if (inert) {
            // There is no condition to wait for when nothing should happen, so four watch
            // intervals pass to give a stray scan or quit the time to show up.
            QTest::qWait(static_cast<int>(PrivacyModel::quitWatchInterval.count()) * 4);
            EXPECT_EQ(scans, 0);
            EXPECT_TRUE(quit.empty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] {
            // Taken anew for each poll and let go in between, so that the callback can add its
            // name.
            const std::lock_guard lock(mutex);
            return quit.size() == 2;
        }));
        const std::lock_guard lock(mutex);
        EXPECT_EQ(quit, (std::vector<std::string>{"firefox", "Firefox-ESR"}));
    }
}

// A transport that answers from a script, repeating its last answer; each answer may wait for the test to
// release it.
class HeldTransport final : public JsonTransport {
public:
    // A held answer is chosen like the others but is returned only after its turn to be released.
    struct Answer {
        std::expected<TransportReply, TransportFailure> reply;
        bool held = false;
    };

    std::expected<TransportReply, TransportFailure> send(const std::string&,
                                                         const std::map<std::string, std::string>& body,
                                                         const CancelTest&) const override {
        std::unique_lock lock(mutex_);
        // Recorded before any waiting, so sentCount() also counts a request whose answer is still
        // held.
        sent.push_back(body.at("email"));
        const Answer answer = script.empty() ? Answer{std::unexpected(TransportFailure::unreachable)} : script.front();
        // The last answer stays in the script. With a held A followed by B, the first request gets
        // A, and the second and all later ones get B.
        if (script.size() > 1) script.pop_front();
        if (answer.held) {
            // Held answers are numbered from 1 and go in that order: number 2 needs two releases.
            // Because the releases are counted, one made before its request arrives is not lost.
            // Waiting gives up the mutex, so other requests can be answered meanwhile.
            const int ticket = ++tickets_;
            released_.wait(lock, [&] { return releasedUpTo_ >= ticket; });
        }
        return answer.reply;
    }
    void releaseOne() {
        const std::lock_guard lock(mutex_);
        ++releasedUpTo_;
        // Every waiter is woken, since each one waits for its own number and a single wake-up
        // might reach one whose turn has not come.
        released_.notify_all();
    }
    std::size_t sentCount() const {
        const std::lock_guard lock(mutex_);
        return sent.size();
    }

    mutable std::deque<Answer> script;
    mutable std::vector<std::string> sent;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    mutable int tickets_ = 0;
    int releasedUpTo_ = 0;
};

struct BreachFixture {
    BreachFixture() {
        ensureCoreApplication();
        // The factory holds its own reference to the transport, so a client made from it does not
        // depend on the fixture's member.
        model.setBreachClientFactory([transport = transport](const CancelTest&) {
            return BreachClient(transport, "https://lookup.test/api/breaches", RetryPolicy{3, 0.5, 0.25},
                                [](double) {}, [] { return 0.0; });
        });
    }
    // A failed test must not leave a check waiting for ever.
    ~BreachFixture() {
        // The destructor's body runs before the members go, so a held request is let through while
        // the model still exists. Spare releases only raise the count.
        for (int i = 0; i < 4; ++i) transport->releaseOne();
    }
    BreachFixture(const BreachFixture&) = delete;
    BreachFixture& operator=(const BreachFixture&) = delete;

    // Gives the key of the error text, or nothing when the check ended without an error.
    std::optional<QString> check() {
        QFuture<std::optional<QString>> future = model.checkBreach();
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return future.result();
    }

    std::shared_ptr<HeldTransport> transport = std::make_shared<HeldTransport>();
    PrivacyModel model{"/home/u", RuleSet{}, std::make_shared<StaticRunningApps>(Strings{}), false};
};

const std::string oneBreach =
    R"([{"name":"Shop","title":"Shop","domain":"shop.example","date":"2019-05-01","dataClasses":["Passwords"],"count":5}])";

TEST(PrivacyModelTest, BreachCheckOutcomesAndTheirKeys) {
    BreachFixture f;
    // Refused before anything is sent: the request count stays 0 and the phase never leaves idle.
    f.model.setBreachEmail("not an address");
    EXPECT_EQ(f.check(), QStringLiteral("breach.error.email"));
    EXPECT_EQ(f.transport->sentCount(), 0U);
    EXPECT_EQ(f.model.breachPhase(), ScanPhase::idle);

    // The spaces and capitals must be gone from what is sent, as the recorded address shows.
    f.model.setBreachEmail("  Me@Example.com ");
    f.transport->script = {{TransportReply{200, "[]"}}};
    EXPECT_EQ(f.check(), std::nullopt);
    EXPECT_EQ(f.transport->sent.back(), "me@example.com");
    EXPECT_EQ(f.model.breachPhase(), ScanPhase::done);
    ASSERT_TRUE(f.model.breachReport());
    EXPECT_TRUE(f.model.breachReport()->breaches.empty());

    f.transport->script = {{TransportReply{200, oneBreach}}};
    EXPECT_EQ(f.check(), std::nullopt);
    // A copy, so that the comparisons in the loop are with the report as it was before the
    // failures.
    const BreachReport found = *f.model.breachReport();
    ASSERT_EQ(found.breaches.size(), 1U);

    // Failures keep the last report and go back to idle.
    const struct {
        std::expected<TransportReply, TransportFailure> reply;
        const char* key;
    } failures[] = {
        {TransportReply{429, ""}, "breach.error.rate"},
        {TransportReply{503, ""}, "breach.error.unavailable"},
        {TransportReply{400, ""}, "breach.error.email"},
        {std::unexpected(TransportFailure::tooLarge), "breach.error.unavailable"},
    };
    for (const auto& failure : failures) {
        // A script of one answer repeats, so further attempts within the same check would meet the
        // same failure.
        f.transport->script = {{failure.reply}};
        EXPECT_EQ(f.check(), QString::fromLatin1(failure.key));
        EXPECT_EQ(f.model.breachPhase(), ScanPhase::idle);
        EXPECT_EQ(f.model.breachReport(), found);
    }
}

// The check started first answers last: its report must not replace the newer one, nor its end the phase.
TEST(PrivacyModelTest, AnOlderBreachCheckCannotOverwriteANewerOne) {
    BreachFixture f;
    f.model.setBreachEmail("old@example.com");
    // The older check gets the held answer with one breach, the newer one an empty list at once,
    // so the two outcomes can be told apart.
    f.transport->script = {{TransportReply{200, oneBreach}, true}, {TransportReply{200, "[]"}}};
    QFuture<std::optional<QString>> older = f.model.checkBreach();
    // The older request must have taken the held answer before the newer check starts; otherwise
    // the newer one could take it and wait.
    ASSERT_TRUE(waitUntil([&] { return f.transport->sentCount() == 1; }));
    f.model.setBreachEmail("new@example.com");
    QFuture<std::optional<QString>> newer = f.model.checkBreach();
    ASSERT_TRUE(waitUntil([&] { return newer.isFinished(); }));
    ASSERT_TRUE(f.model.breachReport());
    EXPECT_EQ(f.model.breachReport()->email, "new@example.com");
    EXPECT_EQ(f.model.breachPhase(), ScanPhase::done);

    f.transport->releaseOne();
    ASSERT_TRUE(waitUntil([&] { return older.isFinished(); }));
    // Being overtaken is not an error: the older check ends without a key, and its one breach is
    // nowhere in the report.
    EXPECT_EQ(older.result(), std::nullopt);
    EXPECT_EQ(f.model.breachReport()->email, "new@example.com");
    EXPECT_TRUE(f.model.breachReport()->breaches.empty());
}

} // namespace
} // namespace sorvane
