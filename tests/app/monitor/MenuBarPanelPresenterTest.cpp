/*
 * Checks the panel that opens at the tray icon. Rules for rounding, thresholds, hovering and
 * placement are tested with plain numbers; the rest goes through a presenter that holds a model on
 * a fixture machine and a window that records calls. Checkup states are mostly handed in directly,
 * helper states are set on the model, and rows come from a finished listing. Purges and listings
 * run asynchronously, so their results are read after a wait.
 */
#include "app/monitor/MenuBarPanelPresenter.hpp"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MenuBarPanelLayout.hpp"
#include "tests/app/monitor/MonitoredAppModel.hpp"

namespace sorvane {
namespace {

using testing::SignalCount;
using testing::waitUntil;
using Panel = MenuBarPanelPresenter;

TEST(PanelArithmetic, PercentTextsAndMeterFills) {
    // Fractions are limited to 0…1, then rounded with halves up: 0.125 is 12.5 and shows 13. NaN
    // counts as 0.
    const std::pair<double, const char*> percents[] = {
        {0.994, "99%"}, {0.995, "100%"}, {0.125, "13%"}, {0.005, "1%"}, {-0.2, "0%"}, {1.7, "100%"}, {NAN, "0%"}};
    for (const auto& [fraction, text] : percents) EXPECT_EQ(Panel::percentText(fraction), QString::fromLatin1(text)) << fraction;

    // An empty or NaN value still draws 6, and values above 1 stop at the full width.
    EXPECT_DOUBLE_EQ(Panel::meterFill(0, 296), 6);
    EXPECT_DOUBLE_EQ(Panel::meterFill(0.5, 296), 148);
    EXPECT_DOUBLE_EQ(Panel::meterFill(1.7, 296), 296);
    EXPECT_DOUBLE_EQ(Panel::meterFill(NAN, 296), 6);

    // Progress is cut, not rounded, so 100% does not show before the end; percentText() would give
    // 100% here.
    EXPECT_EQ(Panel::checkupPercent(0.999), QStringLiteral("99%"));
    EXPECT_EQ(Panel::checkupPercent(0), QStringLiteral("0%"));
    EXPECT_EQ(Panel::batteryText(80, true, QStringLiteral("Charging")), QStringLiteral("80% \u00B7 Charging"));
    EXPECT_EQ(Panel::batteryText(80, false, QStringLiteral("Charging")), QStringLiteral("80%"));
}

TEST(PanelArithmetic, JunkHeroAndStorageRules) {
    // Needs the first flag set, the last one clear and at least 100,000,000 bytes; one byte less
    // fails, and no amount here outweighs a flag.
    EXPECT_TRUE(Panel::junkHero(true, 100'000'000, false));
    EXPECT_FALSE(Panel::junkHero(true, 99'999'999, false));
    EXPECT_FALSE(Panel::junkHero(true, 5'000'000'000, true));
    EXPECT_FALSE(Panel::junkHero(false, 5'000'000'000, false));

    // Either limit is enough alone. 120 GB of 1 TB is 12 % and passes both; 9.5 GB of 50 GB is 19
    // % yet under 10 GB; 15 TB of 200 TB is 7.5 %.
    EXPECT_TRUE(Panel::storageCritical(1'000'000'000'000, 9'999'999'999));
    EXPECT_FALSE(Panel::storageCritical(1'000'000'000'000, 120'000'000'000));
    EXPECT_TRUE(Panel::storageCritical(50'000'000'000, 12'000'000'000 - 2'500'000'000)); // under 10 GB
    EXPECT_TRUE(Panel::storageCritical(200'000'000'000'000, 15'000'000'000'000));         // under 10 %
    // A total of 0 counts as neither critical nor filled, so the fraction must not divide by it.
    EXPECT_FALSE(Panel::storageCritical(0, 0));
    EXPECT_DOUBLE_EQ(Panel::storageFraction(0, 0), 0);
    EXPECT_DOUBLE_EQ(Panel::storageFraction(1'000'000'000'000, 120'000'000'000), 0.88);
}

TEST(PanelArithmetic, HoverRuleInBothEventOrders) {
    std::optional<std::int32_t> hovered;
    // A leave clears the mark only if it names the marked row, so a late leave of 10 cannot undo
    // the entry into 20.
    hovered = Panel::hoverEntered(hovered, 10);
    // Leaving the first row, then entering the second.
    EXPECT_EQ(Panel::hoverEntered(Panel::hoverLeft(hovered, 10), 20), 20);
    // Entering the second row before the first one's leave arrives.
    EXPECT_EQ(Panel::hoverLeft(Panel::hoverEntered(hovered, 20), 10), 20);
    EXPECT_EQ(Panel::hoverLeft(hovered, 10), std::nullopt);
}

// The panel is centred on the icon where it fits. At the top, 1902 - 172 = 1730 would end at 2074,
// past 1920, so x becomes 1568; y is the icon's bottom, 32, plus a gap of 4. At the bottom, x is
// 740 and y 446. Without an icon the margin is 8 from the right and from the usable area's top at
// 32.
TEST(PanelArithmetic, PositionAtTheIconOrTheScreensTopRight) {
    const QRectF screen(0, 32, 1920, 1048);
    const QSizeF size(344, 600);
    EXPECT_EQ(Panel::panelPosition(QRectF(), screen, size), QPointF(1920 - 344 - 8, 40));
    // A top tray opens below the icon, kept on screen at the right edge.
    EXPECT_EQ(Panel::panelPosition(QRectF(1890, 0, 24, 32), screen, size), QPointF(1920 - 344 - 8, 36));
    // A bottom tray opens above it.
    EXPECT_EQ(Panel::panelPosition(QRectF(900, 1050, 24, 30), QRectF(0, 0, 1920, 1050), size),
              QPointF(912 - 172, 1050 - 600 - 4));
}

// Keeps the calls in order, so that a test can tell show, raise, activate from the same calls in
// another order.
class RecordingWindow final : public MainWindowControl {
public:
    void show() override { steps.emplace_back("show"); }
    void raise() override { steps.emplace_back("raise"); }
    void activate() override { steps.emplace_back("activate"); }
    std::vector<std::string> steps;
};

// Binds the presenter to the model and the recording window before each test. GoogleTest builds a
// new fixture per test, so no hint, hover or recorded step carries over.
class PanelTest : public testing::MonitoredAppModel {
protected:
    void SetUp() override {
        model = makeMonitoredModel();
        presenter.setModel(model.get());
        presenter.setWindowControl(window);
    }
    // Footprints fall with the index: of eight apps the first has 8000 KiB and the last 1000.
    // Waits for the listing, so that rows can be read on return.
    void listApps(int count) {
        for (int i = 0; i < count; ++i)
            launch(100 + i, "app" + std::to_string(i), "App " + std::to_string(i), 1000 * (count - i), i + 1);
        auto refreshed = model->monitor()->refreshTopApps();
        ASSERT_TRUE(waitUntil([&] { return refreshed.isFinished(); }));
    }

    // Declared before the presenter, which gets a bare pointer to it: members are destroyed in
    // reverse order, so the presenter goes first.
    std::unique_ptr<AppModel> model;
    MenuBarPanelPresenter presenter;
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
};

TEST_F(PanelTest, HeaderFollowsTheCheckup) {
    EXPECT_EQ(presenter.title(), QStringLiteral("Sorvane"));
    EXPECT_EQ(presenter.statusText(), QStringLiteral("No checkup yet"));
    EXPECT_EQ(presenter.statusTone(), QString());

    PanelCheckup checkup;
    checkup.phase = ScanPhase::working;
    checkup.progress = 0.999;
    checkup.stepKey = QStringLiteral("checkup.step.junk");
    presenter.setCheckup(checkup);
    EXPECT_EQ(presenter.title(), QStringLiteral("Sorvane"));
    EXPECT_EQ(presenter.statusText(), model->t().string(QStringLiteral("checkup.step.junk")));
    EXPECT_TRUE(presenter.checkupWorking());
    EXPECT_EQ(presenter.checkupLabel(), QStringLiteral("99%"));

    checkup.phase = ScanPhase::done;
    checkup.lastCheckup = QDateTime::currentDateTime().addDays(-3);
    // One finding and three use different sentences; the amber tone turns to good once none is
    // open.
    checkup.openFindings = 1;
    presenter.setCheckup(checkup);
    EXPECT_EQ(presenter.title(), QStringLiteral("1 thing to look at"));
    EXPECT_EQ(presenter.statusTone(), QStringLiteral("amber"));
    EXPECT_EQ(presenter.statusText(),
              model->t().format(QStringLiteral("home.lastShort"), {model->relativeDate(*checkup.lastCheckup)}));
    checkup.openFindings = 3;
    presenter.setCheckup(checkup);
    EXPECT_EQ(presenter.title(), QStringLiteral("3 things to look at"));
    checkup.openFindings = 0;
    presenter.setCheckup(checkup);
    EXPECT_EQ(presenter.title(), QStringLiteral("All good"));
    EXPECT_EQ(presenter.statusTone(), QStringLiteral("good"));
    EXPECT_EQ(presenter.checkupLabel(), QStringLiteral("Scan"));

    // Restarted with a stored checkup: idle, but the date shows.
    checkup.phase = ScanPhase::idle;
    // No finding is open here either, but outside the done phase the title must not say that all
    // is good.
    presenter.setCheckup(checkup);
    EXPECT_EQ(presenter.title(), QStringLiteral("Sorvane"));
    EXPECT_TRUE(presenter.statusText().startsWith(QStringLiteral("Checked ")));
}

TEST_F(PanelTest, ReadsTheApplicationsCheckup) {
    // The application's checkup model is there from the start, idle: the button runs it.
    MenuBarPanelPresenter linked;
    linked.setModel(model.get());
    EXPECT_EQ(linked.checkup().phase, ScanPhase::idle);
    EXPECT_EQ(linked.checkup().openFindings, 0);
    EXPECT_EQ(linked.title(), QStringLiteral("Sorvane"));
    EXPECT_TRUE(linked.checkupEnabled());
}

TEST_F(PanelTest, RowLimitFollowsTheLayoutRule) {
    // Eight apps, so that the limit and not the supply decides the number of rows.
    listApps(8);
    // Memory and processor only, no hero: five rows, with or without a hint.
    EXPECT_EQ(presenter.meters().size(), 2);
    EXPECT_EQ(presenter.rowLimit(), MenuBarPanelLayout::compute(false, 2, false).appRows);
    EXPECT_EQ(presenter.apps().size(), 5);
    model->setHelperStatus(HelperStatus::notInstalled());
    presenter.pressFreeMemory();
    EXPECT_EQ(presenter.apps().size(), 5);
    EXPECT_DOUBLE_EQ(presenter.barScale(), 8000.0 * 1024);
}

TEST_F(PanelTest, FreeMemoryWithoutTheHelperOnlyHints) {
    model->setHelperStatus(HelperStatus::requiresApproval());
    SignalCount changes(&presenter, &MenuBarPanelPresenter::changed);
    // The second press finds the same hint in place and must not signal again: two presses, one
    // change.
    presenter.pressFreeMemory();
    presenter.pressFreeMemory();
    EXPECT_EQ(presenter.hint(), QStringLiteral("Freeing memory needs the Sorvane helper."));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model->monitor()->purgePhase(), ScanPhase::idle);
    EXPECT_EQ(helper.sent(), 0);

    // With the helper, the hint goes and one purge starts.
    model->setHelperStatus(HelperStatus::enabled());
    // The reply leaves the memory figures alone, so the cache does not shrink; a successful purge
    // still gets its "Freed" label.
    helper.reply = [](const HelperRequest&) { return HelperResponse::taskFinished(0, ""); };
    presenter.pressFreeMemory();
    EXPECT_EQ(presenter.hint(), QString());
    EXPECT_TRUE(presenter.freeWorking());
    EXPECT_EQ(presenter.freeLabel(), QString());
    ASSERT_TRUE(waitUntil([&] { return !presenter.freeWorking(); }));
    EXPECT_EQ(helper.sent(), 1);
    EXPECT_TRUE(presenter.freeLabel().startsWith(QStringLiteral("Freed ")));
}

TEST_F(PanelTest, WhereTheHelperCannotRunFreeMemoryIsOffAndTheHintSaysWhy) {
    listApps(8);
    model->setHelperStatus(HelperStatus::unsupported("System has not been booted with systemd"));
    const QString cannotRun = QStringLiteral("Freeing memory needs the Sorvane helper, which cannot run on "
                                             "this system: it was not started with systemd.");
    // The hint is there without a press, and it counts in the row limit below.
    EXPECT_FALSE(presenter.freeEnabled());
    EXPECT_EQ(presenter.hint(), cannotRun);
    EXPECT_EQ(presenter.rowLimit(), MenuBarPanelLayout::compute(false, 2, true).appRows);
    presenter.pressFreeMemory();
    EXPECT_EQ(presenter.hint(), cannotRun);
    EXPECT_EQ(model->monitor()->purgePhase(), ScanPhase::idle);
    EXPECT_EQ(helper.sent(), 0);

    // A helper that is only off keeps the button, which explains when pressed.
    model->setHelperStatus(HelperStatus::notInstalled());
    // Unlike the memory screen, whose freeEnabled() is false for this status. The earlier hint
    // goes with its cause, although the button was pressed meanwhile.
    EXPECT_TRUE(presenter.freeEnabled());
    EXPECT_EQ(presenter.hint(), QString());
}

TEST_F(PanelTest, OpenMainWindowStepsSetTheSectionOnlyWhenItDiffers) {
    SignalCount sections(model.get(), &AppModel::sectionChanged);
    presenter.openMain();
    EXPECT_EQ(sections.count(), 0);
    EXPECT_EQ(window->steps, (std::vector<std::string>{"show", "raise", "activate"}));
    presenter.openSettings();
    EXPECT_EQ(model->section(), AppSection::settings);
    presenter.openJunk();
    EXPECT_EQ(model->section(), AppSection::junk);
    // One change each for settings and junk, none for openMain(). The window steps run every time:
    // three opens, three steps each.
    EXPECT_EQ(sections.count(), 2);
    EXPECT_EQ(window->steps.size(), 9U);
}

TEST_F(PanelTest, HoverMarksOneRowAtATime) {
    SignalCount changes(&presenter, &MenuBarPanelPresenter::hoveredAppChanged);
    presenter.enterRow(10);
    presenter.enterRow(20);
    presenter.leaveRow(10);
    EXPECT_EQ(presenter.hoveredApp(), 20);
    presenter.leaveRow(20);
    EXPECT_EQ(presenter.hoveredApp(), 0);
    // Entering 10, entering 20 and leaving 20 change the mark; the late leave of 10 does not. A
    // hovered app of 0 means no row.
    EXPECT_EQ(changes.count(), 3);
}

} // namespace
} // namespace sorvane
