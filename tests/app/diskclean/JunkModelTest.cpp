/*
 * Drives the junk model through scans, choices and cleans, and checks its report, its signals and
 * the transitions its state machines log. The model works on a real temporary home, but the
 * services it is lent are recorders: a clean ends in a stored list of items and a prepared result,
 * and no file is removed. Scans and cleans return futures, so a test can act between the start and
 * the wait, which is how joining, cancelling and overlapping runs are set up. Tests change the
 * recorder's fields to steer the model and read them afterwards to see what it asked for.
 */
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <QPromise>

#include "app/diskclean/JunkForGood.hpp"
#include "app/diskclean/JunkModel.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/model/JunkFixture.hpp"

namespace sorvane {
namespace {

using testing::ensureCoreApplication;
using testing::JunkFiles;
using testing::SignalCount;
using testing::TempDir;
using testing::waitUntil;
using Mode = CleanupItem::Mode;
using Strings = std::unordered_set<std::string>;

// The result is taken without a check, so pass a path that parses, as the fixture's do.
CanonicalPath pathOf(const std::string& text) {
    return CanonicalPath::parse(text).value();
}

// Gives null both before the first report and for an unknown id. The pointer leads into the
// model's report, so look the group up again after a scan or an ignore.
const JunkGroup* groupOf(const JunkModel& model, const std::string& id) {
    if (!model.report()) return nullptr;
    for (const JunkGroup& group : model.report()->groups)
        if (group.id() == id) return &group;
    return nullptr;
}

// Items of all groups in report order, which for the fixture is caches, logs, then build output.
// Without a report the list is empty, so a test that needs a report has to check for it
// separately.
std::vector<std::string> itemPaths(const JunkModel& model) {
    std::vector<std::string> paths;
    if (model.report())
        for (const JunkGroup& group : model.report()->groups)
            for (const JunkItem& item : group.items) paths.push_back(item.id());
    return paths;
}

// Copies the log, so that a test can keep it and compare it with the log after further events.
std::vector<std::string> lines(const ScanRun& run) {
    return {run.log.lines().begin(), run.log.lines().end()};
}

// What the model asked of the services it was lent.
struct Services {
    // The arguments of one call to execute, kept as the model passed them.
    struct Execution {
        std::vector<CleanupItem> items;
        std::string kind;
        std::optional<std::string> detail;
    };

    // The settings are read through the lent functions when the model asks, so a test can change
    // them after the model has been made.
    bool dryRun = false;
    bool trashFirst = true;
    IgnoreList ignored;
    std::vector<Execution> executed;
    // The result passed on after a clean, and whether the model said the Trash was used.
    std::vector<std::pair<CleanupResult, bool>> done;
    std::vector<std::string> addedToIgnore;
    std::vector<double> progress;
    int invalidated = 0;
    // While set, an execution finishes only when the test finishes this promise.
    std::shared_ptr<QPromise<CleanupResult>> held;
    // Handed back whatever the items were, so its numbers do not match the fixture's files. Tests
    // compare it whole to see that it is passed on unchanged.
    CleanupResult result{.removedItems = 2, .freedBytes = 40, .skipped = {}, .duration = 0.5};

    // The functions hold a pointer to this object, so it has to stay in place while a model uses
    // them. Resetting it with an assignment is fine: the address remains and the functions see the
    // new values.
    JunkModel::Services lend() {
        return JunkModel::Services{
            .ignoredPaths = [this] { return ignored; },
            .isDryRun = [this] { return dryRun; },
            .isTrashFirst = [this] { return trashFirst; },
            .systemCleaningAllowed = [] { return false; },
            .addToIgnore = [this](const std::string& path) { addedToIgnore.push_back(path); },
            .execute =
                [this](std::vector<CleanupItem> items, std::string kind, std::optional<std::string> detail) {
                    // Recorded before the future is returned, so a test can inspect a clean that
                    // is still held.
                    executed.push_back({std::move(items), std::move(kind), std::move(detail)});
                    if (held) return held->future();
                    return QtFuture::makeReadyFuture(result);
                },
            .onCleanupDone = [this](const CleanupResult& r,
                                    bool usedTrash) { done.emplace_back(r, usedTrash); },
            .invalidateSpace = [this] { ++invalidated; },
            .onScanProgress = [this](double fraction) { progress.push_back(fraction); },
        };
    }
};

class JunkModelTest : public ::testing::Test {
protected:
    JunkModelTest() {
        ensureCoreApplication();
        testing::writeJunkRules(rulesFolder);
    }

    // The default name is in mixed case on purpose: the report gives the application as busyapp,
    // which shows that letter case is ignored when the two are matched.
    std::unique_ptr<JunkModel> makeModel(Strings running = {"BusyApp"}) {
        auto model = std::make_unique<JunkModel>(home.str(), testing::loadJunkRules(home, rulesFolder),
                                                 std::make_shared<StaticRunningApps>(std::move(running)));
        // Lent before the first scan, because a scan asks for the ignore list when it begins.
        model->setServices(services.lend());
        return model;
    }
    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
    // A model that has shown one scan of the fixture.
    std::unique_ptr<JunkModel> scannedModel() {
        auto model = makeModel();
        await(model->scan());
        return model;
    }

    // The fixture's files are written while the members are being set up, so home has to be
    // declared before them.
    TempDir home;
    TempDir rulesFolder;
    JunkFiles files = testing::writeJunk(home);
    Services services;
};

TEST_F(JunkModelTest, AScanCommitsItsReportWithTheDefaultChoicesAndFullProgress) {
    const auto model = makeModel();
    // Connected before the scan starts, so that it counts the commit too.
    SignalCount reportChanged(model.get(), &JunkModel::reportChanged);
    await(model->scan());

    EXPECT_EQ(model->scanRun().state.phase, ScanPhase::done);
    EXPECT_EQ(reportChanged.count(), 1);
    EXPECT_EQ(itemPaths(*model),
              (std::vector<std::string>{files.alpha, files.beta, files.busy, files.log, files.build}));
    // Not preselected, and held by a running application (compared without case).
    EXPECT_EQ(model->deselectedRules(), (Strings{"test.logs"}));
    // The item in use is left out of the selection without being recorded here; this set holds
    // choices made on single items.
    EXPECT_TRUE(model->deselectedItems().empty());
    EXPECT_EQ(groupOf(*model, "test.caches")->items[2].inUseBy, "busyapp");

    const auto& caches = groupOf(*model, "test.caches")->items;
    const auto& build = groupOf(*model, "test.dev")->items;
    // Alpha, beta and build count. Busy is held by the running application, and the log's rule is
    // off by default, so of five items three remain.
    EXPECT_EQ(model->selectedBytes(), caches[0].size + caches[1].size + build[0].size);
    EXPECT_EQ(model->selectedItems().size(), 3U);
    EXPECT_EQ(model->regenerableBytes(), caches[0].size + caches[1].size + build[0].size);

    EXPECT_DOUBLE_EQ(model->junkProgress(), 1.0);
    ASSERT_FALSE(services.progress.empty());
    EXPECT_DOUBLE_EQ(services.progress.back(), 1.0);
    EXPECT_EQ(lines(model->scanRun()), (std::vector<std::string>{
                                           "junk: idle --start--> working [beginScan]",
                                           "junk: working --finished--> done [commitResult]",
                                       }));
}

TEST_F(JunkModelTest, ASecondCallerJoinsTheRunningScanAndTheReportIsCommittedOnce) {
    const auto model = makeModel();
    SignalCount reportChanged(model.get(), &JunkModel::reportChanged);
    // Both calls are made before the test waits, so the second one meets a scan that is still
    // working.
    const auto first = model->scan();
    const auto second = model->scan();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));

    EXPECT_EQ(reportChanged.count(), 1);
    // Each caller sends its own finished event when the scan ends. The first commits the report,
    // and the second finds the machine done and is ignored, which is why the report changes once.
    EXPECT_EQ(lines(model->scanRun()), (std::vector<std::string>{
                                           "junk: idle --start--> working [beginScan]",
                                           "junk: working --start--> working [ignored: scan already running]",
                                           "junk: working --finished--> done [commitResult]",
                                           "junk: done --finished--> done [ignored: no scan running]",
                                       }));
}

TEST_F(JunkModelTest, ACancelledScanPutsBackWhatWasShownAndShowsTheNotice) {
    const auto model = scannedModel();
    // A copy, because the comparison below needs the report as it was before the second scan.
    const JunkReport before = *model->report();
    // Both choices differ from the defaults, and the new cache folder would add an item. If the
    // cancelled scan were committed, or the defaults were put back, the checks below would fail.
    model->setItemSelected(pathOf(files.beta), false);
    model->setRuleSelected(groupOf(*model, "test.logs")->rule, true);
    home.file(".cache/gamma/new", 4'000);

    const auto scan = model->scan();
    model->send(ScanMachine::Event::requestCancel);
    await(scan);

    // Back to done and not to idle, because an earlier report is on show again. The next test has
    // none and ends in idle.
    EXPECT_EQ(model->scanRun().state.phase, ScanPhase::done);
    EXPECT_EQ(model->report(), before);
    EXPECT_EQ(model->deselectedItems(), (Strings{files.beta}));
    // By default this set holds test.logs. It is empty because the user had switched that rule on,
    // so the user's choice came back and not the default.
    EXPECT_TRUE(model->deselectedRules().empty());
    EXPECT_TRUE(model->scanCancelled()->visible());
    EXPECT_EQ(model->scanRun().lastTransition(),
              "junk: working --finished--> done [restorePrevious, showCancelledNotice]");
}

TEST_F(JunkModelTest, CancellingTheFirstScanLeavesNoReportAndNoChoices) {
    const auto model = makeModel();
    // With no scan running the event is logged as ignored and changes nothing, so the scan below
    // still starts normally.
    model->send(ScanMachine::Event::requestCancel);
    EXPECT_EQ(model->scanRun().lastTransition(),
              "junk: idle --requestCancel--> idle [ignored: no scan to cancel]");

    const auto scan = model->scan();
    // A choice made while there is no report to go back to. Cancelling drops it along with the
    // scan.
    model->setItemSelected(pathOf(files.alpha), false);
    model->send(ScanMachine::Event::requestCancel);
    await(scan);

    EXPECT_EQ(model->scanRun().state.phase, ScanPhase::idle);
    EXPECT_FALSE(model->report());
    EXPECT_TRUE(model->deselectedItems().empty());
    EXPECT_TRUE(model->scanCancelled()->visible());
}

TEST_F(JunkModelTest, ScansTakeTheIgnoreListWhenTheyBegin) {
    // Beta is then absent from the report altogether, not merely unticked.
    services.ignored = {files.beta};
    const auto model = makeModel();
    await(model->scan());
    EXPECT_EQ(itemPaths(*model), (std::vector<std::string>{files.alpha, files.busy, files.log, files.build}));
}

TEST_F(JunkModelTest, SelectionChangesAlwaysNotifyAndAScanResetsThem) {
    const auto model = scannedModel();
    SignalCount itemsChanged(model.get(), &JunkModel::deselectedItemsChanged);
    SignalCount rulesChanged(model.get(), &JunkModel::deselectedRulesChanged);
    const ByteCount all = model->selectedBytes();
    const ByteCount alpha = groupOf(*model, "test.caches")->items[0].size;

    // The second call changes nothing in the set but still signals, so two calls give two signals
    // and the bytes go down once.
    model->setItemSelected(pathOf(files.alpha), false);
    model->setItemSelected(pathOf(files.alpha), false);
    EXPECT_EQ(itemsChanged.count(), 2);
    EXPECT_EQ(model->selectedBytes(), all - alpha);

    // With the caches off and the logs off by default, build is the one item left. Unticking it
    // below empties the selection although its rule is still on.
    model->setRuleSelected(groupOf(*model, "test.caches")->rule, false);
    EXPECT_EQ(rulesChanged.count(), 1);
    EXPECT_EQ(model->selectedItems().size(), 1U);
    EXPECT_FALSE(model->groups()->rows()[0].selected);
    EXPECT_TRUE(model->hasSelectedItems());
    model->setItemSelected(pathOf(files.build), false);
    EXPECT_FALSE(model->hasSelectedItems());

    // A completed scan goes back to the rules' defaults, unlike a cancelled one, which keeps the
    // user's choices.
    await(model->scan());
    EXPECT_EQ(model->deselectedRules(), (Strings{"test.logs"}));
    EXPECT_TRUE(model->deselectedItems().empty());
    EXPECT_EQ(model->selectedBytes(), all);
}

TEST_F(JunkModelTest, IgnoringRemovesOnlyTheItemWithExactlyThatKey) {
    const auto model = scannedModel();
    // Unticked first, to show at the end that ignoring an item does not clear its entry among the
    // unticked ones.
    model->setItemSelected(pathOf(files.log), false);

    // Another letter case is another path on this file system.
    std::string upper = files.beta;
    upper.back() = 'A';
    model->ignore(pathOf(upper));
    // No item has this key, so the report keeps its five. The path still went to the ignore list,
    // as the next check but one shows.
    EXPECT_EQ(itemPaths(*model).size(), 5U);

    model->ignore(pathOf(files.log));
    EXPECT_EQ(services.addedToIgnore, (std::vector<std::string>{upper, files.log}));
    // The group stays, empty, and the page no longer lists it.
    ASSERT_NE(groupOf(*model, "test.logs"), nullptr);
    EXPECT_TRUE(groupOf(*model, "test.logs")->items.empty());
    // Three groups were listed; the logs group has lost its one item and drops out of the rows.
    EXPECT_EQ(model->groups()->count(), 2);
    EXPECT_EQ(model->deselectedItems(), (Strings{files.log}));
}

TEST_F(JunkModelTest, ACleanPlansTheSelectionAndReportsTheResult) {
    // The third case matters most: a clean started from the checkup uses the Trash even though the
    // setting says to delete.
    struct Case {
        bool trashFirst;
        bool fromCheckup;
        Mode mode;
        bool usedTrash;
    };
    for (const Case& c : {Case{true, false, Mode::trash, true}, Case{false, false, Mode::delete_, false},
                          Case{false, true, Mode::trash, true}}) {
        SCOPED_TRACE(::testing::Message() << c.trashFirst << c.fromCheckup);
        // Clears what the previous pass recorded, so that the counts of one below hold for each
        // case.
        services = {};
        services.trashFirst = c.trashFirst;
        const auto model = scannedModel();
        // The second argument asks for a new scan after the clean. It is off here, so the log and
        // the report stay those of the first scan.
        await(model->clean(c.fromCheckup, false));

        ASSERT_EQ(services.executed.size(), 1U);
        const auto& items = services.executed[0].items;
        // The item of the running application is left out.
        ASSERT_EQ(items.size(), 3U);
        EXPECT_EQ(items[0].path, files.alpha);
        // The root is the folder the rule searched, not the item's own parent by chance: the other
        // cache items share it.
        EXPECT_EQ(items[0].root, home / ".cache");
        EXPECT_EQ(items[0].mode, c.mode);
        EXPECT_EQ(services.executed[0].kind, "junk");
        EXPECT_EQ(services.executed[0].detail, std::nullopt);
        ASSERT_EQ(services.done.size(), 1U);
        EXPECT_EQ(services.done[0].first, services.result);
        EXPECT_EQ(services.done[0].second, c.usedTrash);
        EXPECT_EQ(model->cleanRun().state.phase, CleanPhase::done);
        EXPECT_EQ(services.invalidated, 1);
    }
}

// What the page names before a clean deletes for good is what that clean then deletes rather than trashes.
TEST_F(JunkModelTest, TheAmountDeletedForGoodIsWhatTheCleanDeletes) {
    for (const bool trashFirst : {true, false}) {
        SCOPED_TRACE(trashFirst);
        services = {};
        services.trashFirst = trashFirst;
        const auto model = scannedModel();
        // Has to be read before the clean, as the page does, since it is worked out from the
        // model's present selection and settings.
        const ByteCount forGood = bytesDeletedForGood(*model);
        await(model->clean(false, false));
        ASSERT_EQ(services.executed.size(), 1U);
        ByteCount deleted{};
        for (const CleanupItem& item : services.executed[0].items)
            if (item.mode != Mode::trash) deleted += item.estimatedSize;
        EXPECT_EQ(forGood, deleted);
        // Guards against both sums being zero by mistake: something must be deleted when the Trash
        // is off, and nothing when it is on.
        EXPECT_EQ(forGood.bytes > 0, !trashFirst);
    }
    // A dry run deletes nothing.
    services = {};
    services.trashFirst = false;
    services.dryRun = true;
    EXPECT_EQ(bytesDeletedForGood(*scannedModel()), ByteCount::zero);
}

TEST_F(JunkModelTest, ACleanWithNothingSelectedStillRunsAndReports) {
    // No scan has run, so there is no report and nothing to plan. The executor is still called,
    // with an empty list, and the result is still reported.
    const auto model = makeModel();
    await(model->clean(false, true));
    ASSERT_EQ(services.executed.size(), 1U);
    EXPECT_TRUE(services.executed[0].items.empty());
    EXPECT_EQ(services.done.size(), 1U);
    // Not in a dry run, so it scanned afterwards.
    EXPECT_TRUE(model->report());
}

TEST_F(JunkModelTest, ACleanAskedForWhileOneRunsIsDroppedButStillClearsTheSpaceMap) {
    const auto model = scannedModel();
    // Keeps the first clean in its working phase until the promise is finished, so the second call
    // is sure to overlap it.
    services.held = std::make_shared<QPromise<CleanupResult>>();
    services.held->start();
    const auto first = model->clean(false, false);
    const auto second = model->clean(true, false);

    // The dropped call returns a finished future, so its caller does not wait for the clean that
    // is running. The one invalidation so far is its own; the running clean adds the second when
    // it ends.
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(services.executed.size(), 1U);
    EXPECT_EQ(services.invalidated, 1);
    EXPECT_EQ(model->cleanRun().state.phase, CleanPhase::working);

    // The result has to go in before finish(), because a finished promise takes no more results.
    services.held->addResult(services.result);
    services.held->finish();
    await(first);
    EXPECT_EQ(services.done.size(), 1U);
    EXPECT_EQ(services.invalidated, 2);
    EXPECT_EQ(model->cleanRun().state, (CleanMachine::State{CleanPhase::done, 0}));
    model->sendClean(CleanMachine::Event::dismiss);
    EXPECT_EQ(model->cleanRun().state.phase, CleanPhase::idle);
}

TEST_F(JunkModelTest, ADryRunCleanDoesNotScanAgain) {
    services.dryRun = true;
    const auto model = scannedModel();
    const auto before = lines(model->scanRun());
    await(model->clean(false, true));
    EXPECT_EQ(lines(model->scanRun()), before);
    // The clean itself went through and cleared the space map; the unchanged log shows that just
    // the scan afterwards was left out.
    EXPECT_EQ(services.invalidated, 1);
}

TEST_F(JunkModelTest, ACleanDuringAScanUsesTheShownReportAndJoinsThatScan) {
    const auto model = scannedModel();
    // Exists on disk but not in the report on show. The clean must therefore plan three items,
    // while the scan it joins finds the new folder.
    home.file(".cache/gamma/new", 4'000);
    const auto scan = model->scan();
    await(model->clean(false, true));
    EXPECT_TRUE(scan.isFinished());

    ASSERT_EQ(services.executed.size(), 1U);
    EXPECT_EQ(services.executed[0].items.size(), 3U);
    const auto log = lines(model->scanRun());
    // The fixture's first scan started from idle, so this line counts the second scan alone. The
    // clean's own request appears as the ignored start below.
    EXPECT_EQ(std::count(log.begin(), log.end(), "junk: done --start--> working [beginScan]"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(),
                         "junk: working --start--> working [ignored: scan already running]"),
              1);
    // Alpha, beta, busy and the new gamma: the joined scan was committed, and the recorder removed
    // nothing from disk.
    EXPECT_EQ(groupOf(*model, "test.caches")->items.size(), 4U);
}

TEST_F(JunkModelTest, BeforeWiringScansUseNoIgnoreListAndCleansDoNothing) {
    // Built without makeModel(), because that would lend it the recorder's services.
    auto model = std::make_unique<JunkModel>(home.str(), testing::loadJunkRules(home, rulesFolder),
                                             std::make_shared<StaticRunningApps>());
    EXPECT_TRUE(model->services().isTrashFirst());
    await(model->scan());
    // The clean goes through its phases with the built-in services, and the file checked below is
    // still there.
    await(model->clean(false, true));
    EXPECT_EQ(model->cleanRun().state.phase, CleanPhase::done);
    EXPECT_TRUE(std::filesystem::exists(files.alpha));
}

TEST_F(JunkModelTest, AModelReleasedDuringItsScanStopsTheScan) {
    auto model = makeModel();
    const auto scan = model->scan();
    // The future is held by the test and outlives the model. It has to finish as cancelled, or a
    // caller waiting for it would hang.
    model.reset();
    EXPECT_TRUE(waitUntil([&] { return scan.isFinished(); }));
    EXPECT_TRUE(scan.isCanceled());
}

} // namespace
} // namespace sorvane
