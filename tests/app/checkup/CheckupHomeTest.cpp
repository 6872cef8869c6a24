// What the home screen derives: greeting, percentage, chips, the done state's lists, header and fix-all
// button, and the glance cards.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/checkup/CheckupHome.hpp"
#include "app/kit/KitGeometry.hpp"
#include "app/model/TextFormatting.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane::testing {
namespace {

using enum CheckupFinding;

// Always English, whatever the system language. Without SORVANE_SOURCE_DIR the bundle path is
// relative to the working directory, so the tests then have to start in the source root.
Localizer english() {
    return Localizer(AppLanguage::english, {QStringLiteral("en")},
                     LocalizationBundle(QString::fromStdString(
                         std::filesystem::path(std::getenv("SORVANE_SOURCE_DIR") ? std::getenv("SORVANE_SOURCE_DIR") : ".") /
                         "resources/SorvaneKit_Localization.bundle")));
}

TEST(CheckupHome, GreetingPercentageAndChips) {
    // Each pair of neighbouring hours sits on a switch: 11 to 12 turns morning into afternoon, 17
    // to 18 turns afternoon into evening. 0 and 23 are the ends of the day.
    for (const auto& [hour, key] : std::vector<std::pair<int, const char*>>{
             {0, "home.morning"}, {11, "home.morning"}, {12, "home.afternoon"}, {17, "home.afternoon"},
             {18, "home.evening"}, {23, "home.evening"}})
        EXPECT_EQ(CheckupHome::greetingKey(hour), key) << hour;
    // Percentages round down, so 0.999 gives 99 and 100 appears only once the work is really
    // complete. NaN becomes 0 instead of reaching an integer conversion.
    EXPECT_EQ(CheckupHome::percent(0.725), 72);
    EXPECT_EQ(CheckupHome::percent(0.999), 99);
    EXPECT_EQ(CheckupHome::percent(1), 100);
    EXPECT_EQ(CheckupHome::percent(std::nan("")), 0);

    const auto doneChips = [](double progress) {
        std::vector<bool> done;
        for (const auto& chip : CheckupHome::chips(progress)) done.push_back(chip.done);
        return done;
    };
    // The chips switch on at 0.55, 0.9, 0.97 and 1, each threshold included: 0.969 still shows two
    // chips done and 0.97 shows three.
    EXPECT_EQ(doneChips(0.549), (std::vector{false, false, false, false}));
    EXPECT_EQ(doneChips(0.55), (std::vector{true, false, false, false}));
    EXPECT_EQ(doneChips(0.9), (std::vector{true, true, false, false}));
    EXPECT_EQ(doneChips(0.969), (std::vector{true, true, false, false}));
    EXPECT_EQ(doneChips(0.97), (std::vector{true, true, true, false}));
    EXPECT_EQ(doneChips(1), (std::vector{true, true, true, true}));
    EXPECT_EQ(CheckupHome::chips(0)[3].key, "chip.memory");
}

TEST(CheckupHome, ListsHeaderAndFixAll) {
    const std::vector findings{junk, lowSpace, brokenStartup, fullDiskAccess, unusedApps};
    // After the findings come the fixed, the dismissed and the unticked ones. Fixed and dismissed
    // findings leave the open list. Full Disk Access stays open but is not listed, and low space
    // is listed but not fixable, which leaves junk; as junk is unticked here, nothing is ticked.
    auto l = CheckupHome::lists(findings, {brokenStartup}, {unusedApps}, {junk});
    EXPECT_EQ(l.open, (std::vector{junk, lowSpace, fullDiskAccess}));
    EXPECT_EQ(l.listed, (std::vector{junk, lowSpace}));
    EXPECT_EQ(l.fixed, (std::vector{brokenStartup}));
    EXPECT_EQ(l.dismissed, (std::vector{unusedApps}));
    EXPECT_EQ(l.fixable, (std::vector{junk}));
    EXPECT_TRUE(l.ticked.empty());
    // Nothing ticked, a junk clean running, or a fix-all running each disable the button.
    EXPECT_FALSE(CheckupHome::fixAllEnabled(l, false, false));
    // With nothing fixed, dismissed or unticked, the fixable findings are ticked, so only a
    // running clean or fix-all can still disable the button.
    l = CheckupHome::lists(findings, {}, {}, {});
    EXPECT_TRUE(CheckupHome::fixAllEnabled(l, false, false));
    EXPECT_FALSE(CheckupHome::fixAllEnabled(l, true, false));
    EXPECT_FALSE(CheckupHome::fixAllEnabled(l, false, true));

    const Localizer t = english();
    // Junk leads with its figure; the caption counts the others.
    auto h = CheckupHome::header(CheckupHome::lists({junk, lowSpace, unusedApps}, {}, {}, {}), t);
    EXPECT_TRUE(h.junkFigure);
    // Three findings are listed and junk is shown as the figure, so the count is 2.
    EXPECT_EQ(h.title, t.plural("home.result.more", 2));
    EXPECT_EQ(CheckupHome::header(CheckupHome::lists({junk}, {}, {}, {}), t).title, t.string("home.result.free"));
    h = CheckupHome::header(CheckupHome::lists({lowSpace}, {}, {}, {}), t);
    EXPECT_FALSE(h.junkFigure);
    EXPECT_EQ(h.title, t.format("checkup.oneThing", {qint64{1}}));
    // Only Full Disk Access open: the done moment; fixed junk changes its words.
    h = CheckupHome::header(CheckupHome::lists({fullDiskAccess}, {}, {}, {}), t);
    EXPECT_TRUE(h.doneMoment);
    EXPECT_EQ(h.title, t.string("checkup.great"));
    EXPECT_EQ(h.detail, t.string("checkup.greatDetail"));
    // Junk is both found and fixed, so nothing is left open.
    h = CheckupHome::header(CheckupHome::lists({junk}, {junk}, {}, {}), t);
    EXPECT_EQ(h.title, t.string("home.done.title"));
    EXPECT_EQ(h.detail, t.string("home.done.detail"));
}

TEST(CheckupHome, GlanceCards) {
    const Localizer t = english();
    CheckupHome::GlanceInputs inputs;
    // The LL suffix matters: 16 << 30 would overflow a 32-bit int.
    inputs.memory.total = ByteCount{16LL << 30};
    inputs.memory.apps = ByteCount{8LL << 30};
    inputs.memory.wired = ByteCount{4LL << 30};
    inputs.memory.pressure = MemorySnapshot::Pressure::warning;
    // Without a drive report: memory and junk only.
    auto cards = CheckupHome::glanceCards(inputs, t);
    ASSERT_EQ(cards.size(), 2U);
    EXPECT_EQ(cards[0].id, "memory");
    // Apps and wired memory count as used: (8 + 4) / 16 = 0.75.
    EXPECT_DOUBLE_EQ(*cards[0].meter, 0.75);
    EXPECT_TRUE(cards[0].caution);
    EXPECT_FALSE(cards[0].warning);
    EXPECT_TRUE(cards[0].unit->startsWith("/ "));
    // A dash means that no junk scan has reported yet, so the card offers to look for junk.
    EXPECT_EQ(cards[1].value, "—");
    EXPECT_EQ(*cards[1].action, t.string("home.junk.find"));
    inputs.memory.total = ByteCount{0};
    EXPECT_GT(*CheckupHome::glanceCards(inputs, t)[0].meter, 1); // divides by 1

    DriveReport drive;
    drive.capacity = ByteCount{500'000'000'000};
    drive.available = ByteCount{40'000'000'000};
    drive.status = DriveStatus::issues;
    inputs.drive = drive;
    inputs.hasJunkReport = true;
    // The drive adds two cards, its space at the front and its status at the end, so junk moves
    // from index 1 to 2.
    cards = CheckupHome::glanceCards(inputs, t);
    ASSERT_EQ(cards.size(), 4U);
    // Used space is capacity minus available: (500 - 40) / 500 = 0.92.
    EXPECT_NEAR(*cards[0].meter, 0.92, 1e-9);
    EXPECT_EQ(*cards[0].badge, t.format("common.percentUsed", {QStringLiteral("92%")}));
    EXPECT_TRUE(cards[0].warning);
    // A junk report that found nothing shows zero bytes, not the dash.
    EXPECT_EQ(cards[2].value, formatFileBytes(t, 0));
    EXPECT_EQ(*cards[2].action, t.string("home.junk.clean"));
    EXPECT_EQ(cards[3].value, t.string("disk.status.issues"));
    EXPECT_EQ(*cards[3].dot, "critical");
    EXPECT_FALSE(cards[3].caption);
    drive.smart = NVMeHealthLog{};
    drive.smart->temperatureCelsius = 41;
    drive.smart->percentageUsed = 3;
    // An unknown capacity must give an empty meter and no warning, not a division by zero.
    drive.capacity = ByteCount{0};
    inputs.drive = drive;
    cards = CheckupHome::glanceCards(inputs, t);
    EXPECT_EQ(*cards[0].meter, 0);
    EXPECT_FALSE(cards[0].warning);
    EXPECT_EQ(*cards[3].caption, t.format("home.diskCaption", {qint64{41}, qint64{3}}));

    // The meter never disappears and never overflows its track.
    EXPECT_EQ(meterFillWidth(0, 200), 5);
    EXPECT_EQ(meterFillWidth(-1, 200), 5);
    EXPECT_EQ(meterFillWidth(std::numeric_limits<double>::quiet_NaN(), 200), 5);
    EXPECT_EQ(meterFillWidth(0.5, 200), 100);
    EXPECT_EQ(meterFillWidth(2, 200), 200);
}

} // namespace
} // namespace sorvane::testing
