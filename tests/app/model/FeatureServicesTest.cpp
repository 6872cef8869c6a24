/*
 * Checks the bundle of callbacks through which features reach the application model. While the
 * model lives, each call must read or change it directly; once it is destroyed, the same callbacks
 * must give fixed fallbacks or do nothing. Two small tests at the end cover the arithmetic behind
 * the checkup's progress.
 */
#include <cmath>
#include <limits>

#include "app/model/FeatureServices.hpp"
#include "app/model/TextFormatting.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using testing::SignalCount;
using testing::waitUntil;

TEST_F(AppModelTest, FeatureServicesReachTheModel) {
    const auto model = makeModel();
    // Built before the settings below change, so the answers must be read from the model at each
    // call and not stored here.
    const FeatureServices services = makeFeatureServices(*model);

    model->setDryRun(true);
    model->setTrashFirst(false);
    model->setHelperStatus(HelperStatus::enabled());
    EXPECT_TRUE(services.isDryRun());
    EXPECT_FALSE(services.isTrashFirst());
    EXPECT_TRUE(services.isHelperEnabled());
    // Both questions get the same answer while the model lives; they part only in their fallbacks.
    EXPECT_EQ(services.hasFullDiskAccess(), model->hasFullDiskAccess());
    EXPECT_EQ(services.checkupHasFullDiskAccess(), model->hasFullDiskAccess());

    const std::string ignoredPath = home / "Downloads/keep";
    services.addToIgnore(ignoredPath);
    EXPECT_EQ(services.ignoredPaths(), IgnoreList{ignoredPath});
    // Attached after the first add, so a count of zero means that adding the same path again
    // signals nothing.
    SignalCount ignoredChanged(model.get(), &AppModel::ignoredChanged);
    services.addToIgnore(ignoredPath);
    EXPECT_EQ(ignoredChanged.count(), 0);

    services.showError(QStringLiteral("skip.error"), AlertAction::openSettings);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Couldn't remove"));
    EXPECT_EQ(model->errorAction(), AlertAction::openSettings);

    EXPECT_EQ(services.translate(QStringLiteral("skip.error")), QStringLiteral("Couldn't remove"));
    // The expected text goes through the same formatter as the message, so the test does not fix
    // how a size is written.
    EXPECT_EQ(services.translateBytes(QStringLiteral("bigFiles.moved"), ByteCount{1'500'000}),
              QStringLiteral("Moved ") + formatFileBytes(model->t(), 1'500'000));
    EXPECT_EQ(services.translateCount(QStringLiteral("bigFiles.notMoved.many"), 3),
              QStringLiteral("3 files not moved"));

    // The junk model's clean-up kept out of the Trash; the next one that used it says so.
    const CleanupResult junk{2, 100, {}, 0.5};
    services.onCleanupDoneUsingTrash(junk, false);
    EXPECT_EQ(model->lastCleanup(), junk);
    EXPECT_FALSE(model->lastCleanupUsedTrash());
    const CleanupResult duplicates{1, 10, {}, 0.1};
    // This call carries no flag, so it must set the Trash flag back to true after the junk call
    // cleared it.
    services.onCleanupDone(duplicates);
    EXPECT_EQ(model->lastCleanup(), duplicates);
    EXPECT_TRUE(model->lastCleanupUsedTrash());
    // The junk screen still reports the junk clean-up.
    ASSERT_NE(model->cleanupReport("junk"), nullptr);
    EXPECT_EQ(model->cleanupReport("junk")->result, junk);
    EXPECT_FALSE(model->cleanupReport("junk")->usedTrash);
    // The plain call updates the last clean-up but files no report under a kind.
    EXPECT_EQ(model->cleanupReport("duplicates"), nullptr);

    const std::string copy = home.write("Downloads/report (1).pdf", "%PDF");
    const auto cleanup = services.execute({{copy, home.str(), ByteCount{4}, CleanupItem::Mode::trash}},
                                          "duplicates", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return cleanup.isFinished(); }));
    EXPECT_EQ(model->activityLog().entries().at(0).kind, "duplicates");
    // The photos' call removes nothing and leaves the line to the photos' own removal.
    const auto nothing = services.execute({}, "photos", std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return nothing.isFinished(); }));
    // Still one line: the two results handed in directly were not logged, and neither was the
    // empty photos call.
    EXPECT_EQ(model->activityLog().entries().size(), 1U);
}

TEST_F(AppModelTest, FeatureServicesAnswerTheirFallbacksOnceTheModelIsGone) {
    auto model = makeModel();
    const FeatureServices services = makeFeatureServices(*model);
    // The opposite of each fallback, so that an answer from the model would show.
    model->setDryRun(true);
    model->setTrashFirst(false);
    model->setHelperStatus(HelperStatus::enabled());
    model->addToIgnore(QStringLiteral("/somewhere"));
    const auto entriesBefore = model->activityLog().entries().size();
    // Copied out while the model exists, so the log can still be read after the reset.
    const ActivityLog log = model->activityLog();
    model.reset();

    EXPECT_FALSE(services.isDryRun());
    EXPECT_TRUE(services.isTrashFirst());
    EXPECT_FALSE(services.isHelperEnabled());
    EXPECT_FALSE(services.hasFullDiskAccess());
    // The one disk access question that falls back to yes; the general one above falls back to no.
    EXPECT_TRUE(services.checkupHasFullDiskAccess());
    EXPECT_TRUE(services.ignoredPaths().empty());
    // Without a model there is no text to look up, so the key itself comes back, with no size or
    // count filled in.
    EXPECT_EQ(services.translate(QStringLiteral("skip.error")), QStringLiteral("skip.error"));
    EXPECT_EQ(services.translateBytes(QStringLiteral("bigFiles.moved"), ByteCount{5}),
              QStringLiteral("bigFiles.moved"));
    EXPECT_EQ(services.translateCount(QStringLiteral("bigFiles.notMoved"), 2),
              QStringLiteral("bigFiles.notMoved"));

    const auto cleanup = services.execute(
        {CleanupItem{home / "a", home.str(), ByteCount{1}, CleanupItem::Mode::trash}}, "junk", std::nullopt);
    // Asserted without waiting: the fallback must return a future that is already finished, as no
    // model is left to complete it.
    ASSERT_TRUE(cleanup.isFinished());
    EXPECT_EQ(cleanup.result(), CleanupResult::empty());
    EXPECT_EQ(log.entries().size(), entriesBefore);

    // Nothing left to act on; these must simply return.
    services.addToIgnore("/elsewhere");
    services.showError(QStringLiteral("skip.error"), std::nullopt);
    services.onCleanupDone(CleanupResult{});
    services.onCleanupDoneUsingTrash(CleanupResult{}, false);
    services.onSpaceMapCleanupDone(CleanupResult{});
    services.refreshStatus();
}

// The divisor is the total but at least one, so an unknown total cannot divide by zero: 0 of 0
// gives 0/1 = 0, and 1 of 0 gives 1/1 = 1, while 3 of 4 stays 0.75.
TEST(CheckupProgressInput, ApplicationScanFractionDividesByAtLeastOne) {
    struct Case {
        std::int64_t done, total;
        double fraction;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {3, 4, 0.75}, {1, 0, 1}, {2, 2, 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(applicationScanFraction(c.done, c.total), c.fraction) << c.done << "/" << c.total;
}

// NaN is unequal even to itself, so a comparison by inequality reports a change each time one is
// involved, including from NaN to NaN.
TEST(CheckupProgressInput, AFractionChangesUnlessEqualAndNaNAlwaysChanges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(fractionChanged(0.5, 0.5));
    EXPECT_TRUE(fractionChanged(0.5, 0.75));
    EXPECT_TRUE(fractionChanged(nan, nan));
    EXPECT_TRUE(fractionChanged(0.5, nan));
}

} // namespace
} // namespace sorvane
