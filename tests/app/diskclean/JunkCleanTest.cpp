/*
 * Cleans a fixture home through the junk model and checks the files, the Trash folder, the cleanup
 * record and the logs. A scan has to finish before a clean, because the clean works on the
 * selection that the scan's report brings. A real clean is followed by a new scan, so the report
 * read afterwards lists only what is left; a dry run leaves the earlier report standing.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/model/AppModelFixture.hpp"
#include "tests/app/model/JunkFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::JunkFiles;
using testing::TempDir;
using testing::waitUntil;
namespace fs = std::filesystem;

// The junk model as the application model makes and wires it, on the fixture home's junk, with the
// freedesktop Trash in a temporary data folder.
class JunkCleanTest : public AppModelTest {
protected:
    // The rules folder and the running apps are set here because the tests make their models
    // afterwards. "busyapp" counts as running, which keeps its junk out of a clean.
    JunkCleanTest() {
        testing::writeJunkRules(junkRules);
        rulesFolder = junkRules.path();
        runningApps = std::make_shared<StaticRunningApps>(std::unordered_set<std::string>{"busyapp"});
    }

    static void await(const QFuture<void>& future) {
        ASSERT_TRUE(waitUntil([&] { return future.isFinished(); }));
    }
    // Lists the items group by group in report order, so comparisons depend on that order. It
    // needs a finished scan, as value() requires a report.
    static std::vector<std::string> itemNames(const JunkModel& junk) {
        std::vector<std::string> names;
        for (const JunkGroup& group : junk.report().value().groups)
            for (const JunkItem& item : group.items) names.push_back(*item.path.lastComponent());
        return names;
    }
    fs::path trashed(const std::string& name) const { return dataHome.path() / "Trash/files" / name; }

    TempDir junkRules;
    // Filled by its initialiser, after the base class has made the home and before the constructor
    // body runs.
    JunkFiles files = testing::writeJunk(home);
};

TEST_F(JunkCleanTest, ACleanMovesTheSelectionToTheTrashRecordsItAndScansAgain) {
    const auto model = makeModel();
    JunkModel& junk = *model->junk();
    await(junk.scan());
    await(junk.clean(false, true));

    for (const std::string& gone : {files.alpha, files.beta, files.build})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const char* name : {"alpha", "beta", "build"}) EXPECT_TRUE(fs::exists(trashed(name))) << name;
    // In use, and not selected by default.
    EXPECT_TRUE(fs::exists(files.busy));
    EXPECT_TRUE(fs::exists(files.log));

    ASSERT_TRUE(model->lastCleanup());
    EXPECT_EQ(model->lastCleanup()->removedItems, 3);
    EXPECT_TRUE(model->lastCleanupUsedTrash());
    const auto entries = model->activityLog().entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].kind, "junk");
    EXPECT_FALSE(entries[0].dryRun);

    EXPECT_EQ(junk.cleanRun().state.phase, CleanPhase::done);
    // From the scan after the clean: the three removed items are gone, and the one in use and the
    // unselected one remain.
    EXPECT_EQ(itemNames(junk), (std::vector<std::string>{"busyapp", "old.log"}));
}

TEST_F(JunkCleanTest, WithoutTrashFirstRegenerableJunkIsDeleted) {
    const auto model = makeModel();
    model->setTrashFirst(false);
    JunkModel& junk = *model->junk();
    await(junk.scan());
    await(junk.clean(false, false));

    EXPECT_FALSE(fs::exists(files.alpha));
    // Missing from both places, so it was deleted outright and not moved.
    EXPECT_FALSE(fs::exists(trashed("alpha")));
    EXPECT_FALSE(model->lastCleanupUsedTrash());
}

TEST_F(JunkCleanTest, ADryRunRemovesNothingCountsTheItemsAndDoesNotScanAgain) {
    const auto model = makeModel();
    model->setDryRun(true);
    JunkModel& junk = *model->junk();
    await(junk.scan());
    // Taken before the clean as a measure: another scan would add lines to this log, and the count
    // must be the same afterwards.
    const auto scanLines = junk.scanRun().log.lines().size();
    await(junk.clean(false, true));

    EXPECT_TRUE(fs::exists(files.alpha));
    EXPECT_FALSE(fs::exists(trashed("alpha")));
    // Counts the three items a real clean would have moved, although they are still on disk.
    EXPECT_EQ(model->lastCleanup()->removedItems, 3);
    EXPECT_TRUE(model->activityLog().entries().at(0).dryRun);
    EXPECT_EQ(junk.scanRun().log.lines().size(), scanLines);
}

TEST_F(JunkCleanTest, ACleanAskedForWhileTheJunkCleanRunsIsDropped) {
    const auto model = makeModel();
    JunkModel& junk = *model->junk();
    await(junk.scan());
    const auto first = junk.clean(false, false);
    // Asked for without waiting, while the first clean is still running. The call is dropped, not
    // queued, so its future is finished at once.
    const auto second = junk.clean(true, false);
    EXPECT_TRUE(second.isFinished());
    await(first);

    // A single entry shows that only the first request was carried out.
    EXPECT_EQ(model->activityLog().entries().size(), 1U);
    EXPECT_EQ(junk.cleanRun().log.lines().size(), 2U);
}

TEST_F(JunkCleanTest, IgnoringAnItemKeepsItOutOfTheNextScans) {
    const auto model = makeModel();
    JunkModel& junk = *model->junk();
    await(junk.scan());
    junk.ignore(CanonicalPath::parse(files.beta).value());

    EXPECT_TRUE(model->ignored().contains(files.beta));
    // Loaded anew from the store, so the choice was saved and is not just held by the model.
    EXPECT_TRUE(model->ignoreStore().load().contains(files.beta));
    await(junk.scan());
    // Only beta is missing. Nothing was cleaned, so the other four items are still listed.
    EXPECT_EQ(itemNames(junk), (std::vector<std::string>{"alpha", "busyapp", "old.log", "build"}));
}

} // namespace
} // namespace sorvane
