/*
 * Checks how a checkup finding becomes a row on the screen. FindingRow::content() picks the
 * symbol, texts, value and destination from a set of readings, FindingRow::state() derives flags
 * and tone from the finding and its done and ignored marks, and detailLine() needs the results of
 * both. These run as plain functions on hand-built data. The presenter test then puts the same
 * rules over a live AppModel, where an action changes the section or opens a settings page, and
 * where a settled row must do neither.
 */
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/checkup/FindingRow.hpp"
#include "app/checkup/FindingRowPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using F = CheckupFinding;
using FindingRow::Content;
using FindingRow::SettingsPane;
using FindingRow::Tone;

// Texts that show which key was chosen and with what; keys without a text answer themselves.
const Localizer t = Localizer::fromTables("en",
                                          {{"finding.wifi.named", "named %@"},
                                           {"finding.battery.detail", "capacity %@"},
                                           {"finding.space", "free %@"},
                                           {"finding.suspicious", "%d suspicious"},
                                           {"finding.suspicious.many", "%d suspicious.many"},
                                           {"finding.suspicious.detail", "first [%@]"},
                                           {"finding.broken", "%d broken"},
                                           {"finding.broken.many", "%d broken.many"},
                                           {"finding.broken.detail", "%d broken.detail"},
                                           {"finding.broken.detail.many", "%d broken.detail.many"},
                                           {"finding.unused", "%d unused"},
                                           {"finding.unused.many", "%d unused.many"}},
                                          {});

// The path is built from the label, so items with different labels are different files as well.
StartupItem item(std::string label, StartupItem::Status status) {
    StartupItem startup;
    startup.label = label;
    startup.plistPath = "/Library/LaunchAgents/" + label + ".plist";
    startup.status = status;
    return startup;
}

// The status has no default here, because the disk finding's title depends on it and each test
// should say which one it means.
DriveReport drive(std::int64_t capacity, std::int64_t available, DriveStatus status) {
    DriveReport report;
    report.capacity = ByteCount{capacity};
    report.available = ByteCount{available};
    report.status = status;
    return report;
}

TEST(FindingRow, ContentPerFinding) {
    FindingRow::Readings readings;
    readings.junkSelectedBytes = 1'500'000'000;
    readings.wifi = WiFiStatus{"Cafe", WiFiProtection::weak};
    readings.drive = drive(500'000'000'000, 40'000'000'000, DriveStatus::critical);
    readings.battery = BatteryHealth{};
    readings.battery->maximumCapacity = 0.786;
    // The list mixes one good, three suspicious and one broken item. The good one must not be
    // counted, and the first suspicious one in list order, b.bad, is the one named in the detail.
    readings.startupItems = {
        item("a.ok", StartupItem::Status::ok), item("b.bad", StartupItem::Status::suspicious),
        item("c.gone", StartupItem::Status::broken), item("d.bad", StartupItem::Status::suspicious),
        item("e.bad", StartupItem::Status::suspicious)};
    // The current time is part of the readings. An app's age is thus measured against the same
    // instant from which its last use is set below, and doesn't depend on how long the test runs.
    readings.now = std::chrono::system_clock::now();
    InstalledApp old;
    old.bundleIdentifier = "org.example.Old";
    // 400 days without use counts as unused and one day doesn't, so of the two apps only this one
    // is counted.
    old.lastUsed = readings.now - 400 * 24h;
    InstalledApp recent = old;
    recent.lastUsed = readings.now - 24h;
    readings.apps = {old, recent};
    // Memory is given in binary units, but only the ratio is shown: 6 + 2 + 1 = 9 of 16 is 56.25%,
    // which prints as 56%.
    const std::int64_t gib = 1LL << 30;
    readings.memory.total = ByteCount{16 * gib};
    readings.memory.apps = ByteCount{6 * gib};
    readings.memory.wired = ByteCount{2 * gib};
    readings.memory.compressed = ByteCount{1 * gib};
    readings.memory.cached = ByteCount{3 * gib};

    // The expected fields are symbol, title, detail, value, action text and destination. The
    // destination is either a section of the application or a page of the system settings.
    // Findings that count something show the number both in the title and as the value, and a
    // count of one takes the singular text.
    const struct {
        F finding;
        Content content;
    } cases[] = {
        {F::junk, {"trash", "home.junkRow", std::nullopt, "1.5 GB", "finding.junk.action", AppSection::junk}},
        {F::unsafeWiFi,
         {"wifi.exclamationmark", "named Cafe", "finding.wifi.weak", std::nullopt, "finding.wifi.action",
          SettingsPane::wifi}},
        {F::diskHealth,
         {"internaldrive", "finding.disk.critical", std::nullopt, std::nullopt, "common.details",
          AppSection::diskHealth}},
        {F::battery,
         {"minus.pro.batteryblock", "finding.battery", "capacity 79%", std::nullopt, "common.details",
          AppSection::diskHealth}},
        {F::lowSpace,
         {"chart.pie", "free 8%", std::nullopt, std::nullopt, "nav.bigFiles", AppSection::bigFiles}},
        {F::suspiciousStartup,
         {"exclamationmark.shield", "3 suspicious.many", "first [b.bad]", "3", "common.review",
          AppSection::startup}},
        {F::brokenStartup,
         {"bolt.slash", "1 broken", "1 broken.detail", "1", "common.review", AppSection::startup}},
        {F::unusedApps,
         {"app.dashed", "1 unused", std::nullopt, "1", "common.review", AppSection::uninstall}},
        {F::fullDiskAccess,
         {"lock.open", "finding.fda", std::nullopt, std::nullopt, "finding.fda.action",
          SettingsPane::fullDiskAccess}},
        {F::memoryPressure,
         // 9 of 16 GB: the 3 GB cached are available, not used.
         {"memorychip", "finding.memory", std::nullopt, "56%", "common.open", AppSection::memory}},
    };
    // The loop checks whole contents at once, so a missing text and an empty one are different
    // results. The raw name tells which finding failed.
    for (const auto& c : cases)
        EXPECT_EQ(FindingRow::content(c.finding, readings, t), c.content) << toRaw(c.finding);
}

TEST(FindingRow, MissingReadingsFallBack) {
    // Readings can be absent when a row is drawn, for example before a check has finished. Each
    // finding must then still give a usable text instead of reading an empty optional.
    const FindingRow::Readings none;
    const auto wifi = FindingRow::content(F::unsafeWiFi, none, t);
    EXPECT_EQ(wifi.title, "finding.wifi");
    EXPECT_EQ(wifi.detail, "finding.wifi.detail");
    EXPECT_EQ(FindingRow::content(F::diskHealth, none, t).title, "finding.disk.issues");
    EXPECT_EQ(FindingRow::content(F::battery, none, t).detail, "capacity 0%");
    // A missing drive reads as 0% free, while a drive of zero capacity reads as 100% free further
    // down. These are two separate cases.
    EXPECT_EQ(FindingRow::content(F::lowSpace, none, t).title, "free 0%");
    EXPECT_EQ(FindingRow::content(F::suspiciousStartup, none, t).detail, "first []");
    EXPECT_EQ(FindingRow::content(F::memoryPressure, none, t).valueText, "0%"); // total 0 counts as 1

    FindingRow::Readings open;
    open.wifi = WiFiStatus{std::nullopt, WiFiProtection::open};
    // An unknown status takes the same title as a missing drive. Only critical has a title of its
    // own.
    open.drive = drive(0, 0, DriveStatus::unknown);
    EXPECT_EQ(FindingRow::content(F::unsafeWiFi, open, t).title, "finding.wifi");
    EXPECT_EQ(FindingRow::content(F::unsafeWiFi, open, t).detail, "finding.wifi.detail");
    EXPECT_EQ(FindingRow::content(F::diskHealth, open, t).title, "finding.disk.issues");
    EXPECT_EQ(FindingRow::content(F::lowSpace, open, t).title, "free 100%");
}

TEST(FindingRow, StateAndDetailLine) {
    using S = FindingRow::State;
    // In the expected state the first two flags repeat done and ignored, the third is set if
    // either is, and the fourth is its opposite. The fifth is set only for junk that is still
    // open. The tone belongs to the finding, but falls back to plain once the row is settled, as
    // the two diskHealth cases show.
    const struct {
        F finding;
        bool done, ignored;
        S state;
    } cases[] = {
        {F::junk, false, false, {false, false, false, true, true, Tone::plain}},
        {F::brokenStartup, true, false, {true, false, true, false, false, Tone::plain}},
        {F::lowSpace, false, false, {false, false, false, true, false, Tone::plain}},
        {F::diskHealth, false, false, {false, false, false, true, false, Tone::critical}},
        {F::diskHealth, false, true, {false, true, true, false, false, Tone::plain}},
        {F::suspiciousStartup, false, false, {false, false, false, true, false, Tone::critical}},
        {F::unsafeWiFi, false, false, {false, false, false, true, false, Tone::warning}},
        {F::memoryPressure, true, true, {true, true, true, false, false, Tone::plain}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindingRow::state(c.finding, c.done, c.ignored), c.state) << toRaw(c.finding);

    const Content broken{"bolt.slash", "1 broken",      "1 broken.detail",
                         "1",          "common.review", AppSection::startup};
    // A row that is done keeps its own detail; only ignoring replaces it.
    EXPECT_EQ(FindingRow::detailLine(broken, FindingRow::state(F::brokenStartup, true, false), t),
              "1 broken.detail");
    // With both marks set, ignored wins over done.
    EXPECT_EQ(FindingRow::detailLine(broken, FindingRow::state(F::brokenStartup, true, true), t),
              "rec.ignoredDetail");
    const Content fda{"lock.open",  "finding.fda",        std::nullopt,
                      std::nullopt, "finding.fda.action", SettingsPane::fullDiskAccess};
    // No detail stays no detail, which lets the row leave the line out instead of drawing an empty
    // one.
    EXPECT_EQ(FindingRow::detailLine(fda, FindingRow::state(F::fullDiskAccess, false, false), t),
              std::nullopt);
}

class FindingRowPresenterTest : public testing::AppModelTest {};

TEST_F(FindingRowPresenterTest, ActionsGoWhereTheFindingIsDealtWith) {
    auto model = makeModel();
    FindingRowPresenter row;
    row.setModel(model.get());

    // This finding is dealt with in the system settings, so its action must leave the
    // application's own section as it was.
    row.setFinding("fullDiskAccess");
    row.performAction();
    EXPECT_EQ(model->section(), AppSection::checkup);

    row.setFinding("unsafeWiFi");
    row.performAction();
    // The fixture counts the openings, so this shows that the network page was opened exactly once
    // and that the previous action didn't open it.
    EXPECT_EQ(networkSettingsOpened, 1);
    EXPECT_EQ(model->section(), AppSection::checkup);

    row.setFinding("memoryPressure");
    // The action runs twice on purpose: the second time the section is already memory, and setting
    // the same value again must not notify.
    const testing::SignalCount sectionChanged(model.get(), &AppModel::sectionChanged);
    row.performAction();
    row.performAction();
    EXPECT_EQ(model->section(), AppSection::memory);
    EXPECT_EQ(sectionChanged.count(), 1);

    // A fixed or ignored row leads nowhere.
    row.setFinding("junk");
    // Done replaces the finding's own symbol and takes away its check box. Had the action still
    // worked, the section would have moved to junk, so the later check for memory covers both this
    // call and the one on the ignored row.
    row.setDone(true);
    EXPECT_EQ(row.symbol(), "checkmark");
    EXPECT_FALSE(row.checkable());
    row.performAction();
    row.setDone(false);
    row.setIgnored(true);
    row.performAction();
    EXPECT_EQ(model->section(), AppSection::memory);
    EXPECT_EQ(row.detail(), model->t().string("rec.ignoredDetail"));
    // Both marks can be taken back, and the row returns to its original symbol and check box, so
    // nothing of the settled state is kept.
    row.setIgnored(false);
    EXPECT_TRUE(row.checkable());
    EXPECT_EQ(row.symbol(), "trash");

    // A name that matches no finding leaves the row empty and without a check box. The content of
    // the finding set before it must not linger.
    row.setFinding("noSuchFinding");
    EXPECT_EQ(row.title(), "");
    EXPECT_FALSE(row.checkable());
}

} // namespace
} // namespace sorvane
