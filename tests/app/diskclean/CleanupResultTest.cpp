/*
 * Checks how the outcome of a clean-up is put into words, and which page and button state the junk
 * screen takes from it. The first tests call static functions with tables of input and compare
 * text keys, so they do not depend on any translation. The later ones record results in an
 * application model under a feature's name and read them through a presenter set to that feature.
 * A report joins the result with whether the items went to the Trash and whether the removal was
 * really performed. The last two tables cover the junk page.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/diskclean/CleanupResultPresenter.hpp"
#include "app/diskclean/JunkPresenter.hpp"
#include "app/model/CleanupReport.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using testing::AppModelTest;
using Mode = CleanupItem::Mode;
using Removal = CleanupReport::Removal;

TEST(CleanupResultWording, TellsWhereTheItemsWentOrThatNothingWasRemoved) {
    struct Case {
        const char* name;
        CleanupReport report;
        const char* title;
        const char* detail;
        const char* cleaned;
        bool openTrash;
    };
    // Three items removed, two of them to the Trash, so one was deleted. The cases using it pass
    // false for the Trash and still expect the mixed wording: the amounts in the result decide,
    // not the flag.
    const CleanupResult mixed{.removedItems = 3, .freedBytes = 10, .skipped = {}, .duration = 0, .trashedBytes = 20,
                              .trashedItems = 2};
    // The cases with an empty result have no amounts to go by, so there the flag alone chooses
    // between the Trash and the delete wording.
    const Case cases[] = {
        {"trash", {{}, true, Removal::performed}, "done.trashed", "done.trashDetail", "done.cleaned", true},
        {"delete", {{}, false, Removal::performed}, "done.deleted", "done.deleteDetail", "done.cleaned", false},
        // What would go to the Trash would not be freed either.
        {"dry run", {{}, true, Removal::dryRun}, "done.wouldTrash", "done.dryRunDetail", "done.wouldClean", false},
        {"dry run, deleting", {{}, false, Removal::dryRun}, "done.wouldFree", "done.dryRunDetail", "done.wouldClean",
         false},
        {"inert", {{}, false, Removal::inert}, "done.wouldFree", "done.inertDetail", "done.wouldClean", false},
        // Some items deleted and some in the Trash: both are told.
        {"both", {mixed, false, Removal::performed}, "done.deletedAndTrashed", "done.mixedDetail", "done.cleaned",
         true},
        {"dry run, both", {mixed, false, Removal::dryRun}, "done.wouldDeleteAndTrash", "done.dryRunDetail",
         "done.wouldClean", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto wording = CleanupResultPresenter::wording(c.report);
        EXPECT_STREQ(wording.title, c.title);
        EXPECT_STREQ(wording.detail, c.detail);
        EXPECT_STREQ(wording.cleaned, c.cleaned);
        // Opening the Trash is offered only when the removal was performed and something went
        // there; a dry run never offers it.
        EXPECT_EQ(wording.openTrash, c.openTrash);
    }
}

TEST(CleanupResultWording, TheTrashHoldsOnlyWhenEveryRemovedItemWentThere) {
    // One item for each mode: moved to the Trash, deleted, and removed by the helper. Only the
    // first counts as trashed.
    const std::vector<CleanupItem> items{
        {"/h/a", "/h", ByteCount{1}, Mode::trash},
        {"/h/.local/share/Trash/files/b", "/h", ByteCount{1}, Mode::delete_},
        {"/var/cache/c", "/var/cache", ByteCount{1}, Mode::helper},
    };
    // Builds a result from the paths left alone and the number removed. The count is separate
    // because an empty skip list alone cannot tell "everything was removed" from "nothing was". In
    // the first two checks the last argument is the opposite of the expected answer, so handing it
    // back unchanged would fail.
    const auto skipping = [](std::vector<std::string> paths, std::int64_t removed) {
        CleanupResult result{.removedItems = removed, .freedBytes = 0, .skipped = {}, .duration = 0};
        for (auto& path : paths) result.skipped.push_back({std::move(path), "locked"});
        return result;
    };
    // Mixed: one item was deleted.
    EXPECT_FALSE(CleanupReport::removedOnlyToTrash(items, skipping({"/var/cache/c"}, 2), true));
    // The deleted and the helper's items were left alone, so only the trashed one went.
    EXPECT_TRUE(CleanupReport::removedOnlyToTrash(items, skipping({"/h/.local/share/Trash/files/b", "/var/cache/c"}, 1), false));
    // Nothing removed: the caller's own answer.
    EXPECT_TRUE(CleanupReport::removedOnlyToTrash(items, skipping({}, 0), true));
    // No items and nothing removed: the caller's answer comes back as false, just as it came back
    // as true above.
    EXPECT_FALSE(CleanupReport::removedOnlyToTrash({}, skipping({}, 0), false));
}

TEST(CleanupResultTime, WholeSecondsNeverBelowOne) {
    // Times are rounded to the nearest second and then raised to at least one: 75.6 gives 76,
    // while 0.4 would give 0 and becomes 1. A negative time ends at 1 as well. NaN needs care
    // because every ordered comparison with it is false and converting it to an integer is
    // undefined.
    const std::pair<double, const char*> cases[] = {
        {0, "1"}, {0.4, "1"}, {1.5, "2"}, {75.6, "76"}, {-3, "1"}, {std::numeric_limits<double>::quiet_NaN(), "1"}};
    for (const auto& [duration, text] : cases) EXPECT_EQ(CleanupResultPresenter::seconds(duration), text) << duration;
}

TEST(CleanupResultSkips, OneLinePerReasonTheMostFrequentFirst) {
    // Wrapping the word in angle brackets shows that each line takes its text from this function.
    const auto reason = [](const QString& word) { return QStringLiteral("<") + word + u'>'; };
    // Words are compared exactly, so "Locked" does not join the three "locked". It ties with
    // "policy" at one each, and the two keep the order in which they first appear.
    const std::vector<CleanupResult::Skip> skipped{
        {"/a", "policy"}, {"/b", "locked"}, {"/c", "trash-failed"}, {"/d", "locked"},
        {"/e", "locked"}, {"/f", "trash-failed"}, {"/g", "Locked"},
    };
    EXPECT_EQ(CleanupResultPresenter::skipSummary(skipped, reason),
              "<locked> · 3\n<trash-failed> · 2\n<policy> · 1\n<Locked> · 1");
    EXPECT_EQ(CleanupResultPresenter::skipSummary({}, reason), "");
}

// The screens through the application model: each feature reports its own clean-up.
TEST_F(AppModelTest, TheResultScreenShowsItsOwnFeaturesCleanup) {
    const auto model = makeModel();
    CleanupResultPresenter presenter;
    presenter.setModel(model.get());
    presenter.setFeature(QStringLiteral("junk"));
    EXPECT_FALSE(presenter.hasReport());

    // 2.5 MB went to the Trash and 1 KB (the helper's) was deleted: the title tells the Trash's alone.
    const CleanupResult junk{3, 1'000, {{"/x", "locked"}, {"/y", "no-such-word"}, {"/z", "locked"}}, 0.2, 2'500'000};
    model->recordCleanup("junk", junk, true);
    // This record without a feature and the next one under another feature come later, but must
    // not replace the junk result on this screen.
    model->recordCleanup(CleanupResult{9, 1, {}, 10}, true);
    model->recordCleanup("space-map", CleanupResult{1, 7, {}, 1}, true);

    ASSERT_TRUE(presenter.hasReport());
    // The clean-up took 0.2 seconds, which shows as the minimum of one.
    EXPECT_EQ(presenter.timeText(), "1 s");
    EXPECT_EQ(presenter.title(), "2.5 MB moved to the Trash");
    EXPECT_EQ(presenter.cleanedFigure(), "3 items");
    // Counts the skipped paths, three of them, and not the two reasons they share.
    EXPECT_EQ(presenter.leftAloneFigure(), "3 items");
    // A reason the program does not know gets the general wording instead of its raw word.
    EXPECT_EQ(presenter.skipSummary(), "Locked · 2\nCouldn't remove · 1");
    EXPECT_TRUE(presenter.showsOpenTrash());
    int opened = 0;
    // Replaces the opening of the folder with a counter, so the test sees the call without a file
    // manager.
    presenter.openTrashFolder = [&opened] { ++opened; };
    presenter.openTrash();
    EXPECT_EQ(opened, 1);

    // No new clean-up is recorded here: the presenter has to word the same report again in the new
    // language.
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(presenter.title(), "已将 2.5 MB 移到回收站");
}

// A clean-up that deleted some items and moved others to the Trash says both, with their amounts.
TEST_F(AppModelTest, TheResultScreenTellsDeletedAndTrashedApart) {
    const auto model = makeModel();
    CleanupResultPresenter presenter;
    presenter.setModel(model.get());
    presenter.setFeature(QStringLiteral("junk"));
    model->recordCleanup("junk",
                         CleanupResult{.removedItems = 11, .freedBytes = 3'500'000, .skipped = {}, .duration = 1,
                                       .trashedBytes = 23'600'000, .trashedItems = 7},
                         false);
    EXPECT_EQ(presenter.title(), "3.5 MB deleted · 23.6 MB moved to the Trash");
    EXPECT_EQ(presenter.detail(), model->t().string(QStringLiteral("done.mixedDetail")));
    EXPECT_EQ(presenter.cleanedFigure(), "11 items");
    // The deleted count is derived: 11 removed less 7 trashed leaves 4.
    EXPECT_EQ(presenter.cleanedDetail(), "4 deleted · 7 moved to the Trash");
    EXPECT_TRUE(presenter.showsOpenTrash());
    model->setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(presenter.title(), "已删除 3.5 MB · 已将 23.6 MB 移到回收站");
    EXPECT_EQ(presenter.cleanedDetail(), "删除 4 项 · 移到回收站 7 项");

    // One way only: no split to tell.
    model->recordCleanup("junk", CleanupResult{.removedItems = 2, .freedBytes = 0, .skipped = {}, .duration = 1,
                                               .trashedBytes = 900, .trashedItems = 2},
                         true);
    // Both removed items went to the Trash, which leaves 0 deleted. The newer record has also
    // taken the place of the mixed one.
    EXPECT_EQ(presenter.cleanedDetail(), "");
}

// The health score sits beside the title only once a checkup has finished, and follows it.
TEST_F(AppModelTest, TheResultScreenShowsTheScoreOnceACheckupIsDone) {
    const auto model = makeModel();
    CleanupResultPresenter presenter;
    presenter.setModel(model.get());
    presenter.setFeature(QStringLiteral("junk"));
    model->recordCleanup("junk", CleanupResult{1, 10, {}, 1}, true);
    // A recorded clean-up alone brings no score.
    EXPECT_FALSE(presenter.showsScore());

    int changes = 0;
    // Connected after the clean-up was recorded, so the signals counted come from the checkup.
    QObject::connect(&presenter, &CleanupResultPresenter::changed, [&changes] { ++changes; });
    const auto run = model->checkup()->run();
    ASSERT_TRUE(testing::waitUntil([&] { return run.isFinished(); }));
    EXPECT_TRUE(presenter.showsScore());
    // How often the signal comes is left open; the screen only needs to hear of the change at
    // least once.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(presenter.score(), model->checkup()->score());
    EXPECT_EQ(presenter.scoreCaption(), "out of 100");
}

TEST_F(AppModelTest, ADryRunOrInertCleanupSaysNothingWasRemoved) {
    for (const bool inert : {false, true}) {
        SCOPED_TRACE(inert ? "inert" : "dry run");
        // Inert mode comes from an argument given when the model is made, dry run from a setting
        // changed afterwards. Each round turns on just one of them, so each has to hold back the
        // removal by itself.
        const auto model = makeModel(inert ? QStringList{QStringLiteral("-snapshot")} : QStringList{});
        model->setDryRun(!inert);
        const auto executed = model->execute({CleanupItem{home.file("a.bin", 4096), home.str(), ByteCount{4096}, Mode::trash}},
                                             "junk", std::nullopt);
        ASSERT_TRUE(testing::waitUntil([&] { return executed.isFinished(); }));
        model->setDryRun(false); // what counts is what the clean-up did
        model->recordCleanup("junk", executed.result(), true);

        CleanupResultPresenter presenter;
        presenter.setModel(model.get());
        presenter.setFeature(QStringLiteral("junk"));
        // The 4096 bytes read 4 KB in decimal units. The wording stays conditional although dry
        // run was switched off before the result was recorded, so the result must carry how it was
        // made.
        EXPECT_EQ(presenter.title(), "4 KB would be moved to the Trash");
        EXPECT_EQ(presenter.detail(), inert ? "Sorvane runs in inert mode, so nothing was removed."
                                            : "Dry run is on, so nothing was removed.");
        EXPECT_EQ(presenter.cleanedLabel(), "Would be cleaned");
        EXPECT_FALSE(presenter.showsOpenTrash());
        // The wording is not enough: the file itself must still be there.
        EXPECT_TRUE(std::filesystem::exists(home / "a.bin"));
    }
}

TEST(JunkPage, PageModeTable) {
    using enum CleanPhase;
    using Page = JunkPresenter::PageMode;
    struct Case {
        CleanPhase clean;
        bool reported, report;
        std::int64_t selected;
        Page page;
    };
    // The result page needs a finished clean and `reported` together; the second row shows that it
    // then needs neither a report nor a selection. A finished clean without `reported` goes to the
    // dock. The dock rows all have a report and something selected, and the plain rows have
    // nothing selected.
    const Case cases[] = {
        {done, true, true, 10, Page::result},    {done, true, false, 0, Page::result},
        {done, false, true, 10, Page::dock},     {working, true, true, 10, Page::dock},
        {idle, true, true, 1, Page::dock},       {idle, false, true, 0, Page::plain},
        {idle, false, false, 0, Page::plain},    {working, false, false, 0, Page::plain},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JunkPresenter::pageMode(c.clean, c.reported, c.report, c.selected), c.page)
            << toRaw(c.clean) << c.reported << c.report << c.selected;
    }
}

TEST(JunkPage, TheCleanButtonWantsASelectionAndNoCleanRunning) {
    EXPECT_TRUE(JunkPresenter::canClean(true, CleanPhase::idle));
    // A finished clean does not block the next one; only a running clean or an empty selection
    // does.
    EXPECT_TRUE(JunkPresenter::canClean(true, CleanPhase::done));
    EXPECT_FALSE(JunkPresenter::canClean(true, CleanPhase::working));
    EXPECT_FALSE(JunkPresenter::canClean(false, CleanPhase::idle));
}

} // namespace
} // namespace sorvane
