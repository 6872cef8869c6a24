/*
 * Checks the texts, tiles and flags that DiskHealthContent makes from drive, battery and Wi-Fi
 * readings, and then the presenter that hands them to the screen. The content tests call plain
 * functions with hand-built reports and a small Localizer whose texts show the chosen key and its
 * arguments. The last test runs a real AppModel with substituted readers, so control passes from
 * the presenter to the health model and comes back later through change signals. It has to wait
 * after each refresh, and the Wi-Fi card appears only after a read of its own.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/checkup/DiskHealthContent.hpp"
#include "app/checkup/DiskHealthPresenter.hpp"
#include "tests/app/model/AppModelFixture.hpp"

namespace sorvane {
namespace {

namespace content = DiskHealthContent;

// Texts that show which key was chosen and with what; keys without a text answer themselves.
const Localizer t = Localizer::fromTables("en",
                                          {{"disk.healthyDetail", "checked [%@]"},
                                           {"disk.freeOf", "%1$@ of %2$@"},
                                           {"disk.hours", "%@ h"},
                                           {"disk.days", "%d day"},
                                           {"disk.days.many", "%d days"},
                                           {"purgeable.title", "%@ purgeable"},
                                           {"purgeable.detail", "%d snapshot"},
                                           {"purgeable.detail.many", "%d snapshots"},
                                           {"battery.cyclesOf", "of %@"}},
                                          {});

// The report carries no drive log, no sensor temperature and no model name, so a test that needs
// one of them sets it afterwards. The status defaults to healthy because most size tests don't
// depend on it.
DriveReport drive(std::int64_t capacity, std::int64_t available, DriveStatus status = DriveStatus::healthy) {
    DriveReport report;
    report.name = "Root";
    report.volumePath = "/";
    report.capacity = ByteCount{capacity};
    report.available = ByteCount{available};
    report.status = status;
    return report;
}

// Sets just the three values the tiles print. The other fields of the log keep their defaults, and
// the drive's verdict isn't derived from them here, since drive() sets the status directly.
NVMeHealthLog smart(std::int64_t celsius, std::int64_t used, std::uint64_t hours) {
    NVMeHealthLog log;
    log.temperatureCelsius = celsius;
    log.percentageUsed = used;
    log.powerOnHours = hours;
    return log;
}

TEST(DiskHealthContent, VerdictCaptionAndDetail) {
    auto failing = drive(500'000'000'000, 1, DriveStatus::issues);
    // The detail text lists the issues in this order and ends with the advice to back up, so the
    // order of the vector is visible to the user.
    failing.issues = {DriveIssue::worn, DriveIssue::readOnly};
    failing.model = "Fast SSD";
    EXPECT_EQ(content::driveCaption(t, failing), "Root · Fast SSD · 500 GB");
    // Without a model name its part and its separator are left out. A capacity of zero prints
    // through a key of its own, which has no text in the table and so appears as the key.
    EXPECT_EQ(content::driveCaption(t, drive(0, 0)), "Root · bytes.zero");
    EXPECT_EQ(content::verdict(t, DriveStatus::critical), "disk.status.critical");
    EXPECT_EQ(content::detail(t, failing, "now"), "disk.issue.worn disk.issue.readOnly disk.backUp");
    failing.status = DriveStatus::critical;
    // A critical drive with no named issue still gets the advice to back up, rather than an empty
    // text or the healthy one.
    failing.issues.clear();
    EXPECT_EQ(content::detail(t, failing, "now"), "disk.backUp");
    EXPECT_EQ(content::detail(t, drive(1, 1, DriveStatus::unknown), "now"), "disk.unknownDetail");
    EXPECT_EQ(content::detail(t, drive(1, 1), "2 minutes ago"), "checked [2 minutes ago]");
    // An empty time is put into the text as it is. The sentence stays and just the place of the
    // argument is empty.
    EXPECT_EQ(content::detail(t, drive(1, 1), ""), "checked []");
    EXPECT_TRUE(content::hasProblem(DriveStatus::issues));
    // Unknown is not a problem, yet it isn't healthy either: it has its own detail text and its
    // own dot.
    EXPECT_FALSE(content::hasProblem(DriveStatus::unknown));
    // Green says healthy: a drive that could not be judged gets the neutral dot.
    EXPECT_EQ(content::statusDot(DriveStatus::healthy), "good");
    EXPECT_EQ(content::statusDot(DriveStatus::unknown), "mutedFill");
    EXPECT_EQ(content::statusDot(DriveStatus::issues), "critical");
    EXPECT_EQ(content::statusDot(DriveStatus::critical), "critical");
}

TEST(DiskHealthContent, DriveTiles) {
    auto withLog = drive(500'000'000'000, 60'000'000'000);
    // Each of these values lies just under or over a step: 74 °C is still normal, 79% used still
    // leaves plenty, and 47 hours are one full day, because 47 / 24 is cut down to 1.
    withLog.smart = smart(74, 79, 47);
    // Tiles compare as whole values, so order matters as well as text. The last flag is set on the
    // first tile alone, and 60 of 500 GB gives the 12%.
    EXPECT_EQ(content::driveTiles(t, withLog),
              (std::vector<StatTile>{{"disk.temperature", "74 °C", "disk.temperature.normal", false, true},
                                     {"disk.lifespan", "79%", "disk.lifespan.plenty", false, false},
                                     {"disk.poweredOn", "47 h", "1 day", false, false},
                                     {"disk.free", "60 GB", "12% of 500 GB", false, false}}));
    // One step further on both scales changes the notes: 75 °C is hot and 80% used is worn, so
    // both limits belong to the worse side. 12,480 hours make exactly 520 days.
    withLog.smart = smart(75, 80, 12'480);
    const auto worn = content::driveTiles(t, withLog);
    EXPECT_EQ(worn[0].note, "disk.temperature.hot");
    EXPECT_EQ(worn[1].note, "disk.lifespan.worn");
    EXPECT_EQ(worn[2].value, "12,480 h");
    EXPECT_EQ(worn[2].note, "520 days");
    // Less than a day gives 0, and the count 0 takes the plural text, not the singular one.
    withLog.smart = smart(40, 1, 23);
    EXPECT_EQ(content::driveTiles(t, withLog)[2].note, "0 days");

    // With no log the tile for powered-on hours is dropped, while temperature and lifespan stay
    // with a dash. The list therefore has three tiles instead of four, and code that reads it by
    // position must allow for that.
    EXPECT_EQ(content::driveTiles(t, drive(500'000'000'000, 60'000'000'000)),
              (std::vector<StatTile>{{"disk.temperature", "—", "disk.notAvailable", false, true},
                                     {"disk.lifespan", "—", "disk.notAvailable", false, false},
                                     {"disk.free", "60 GB", "12% of 500 GB", false, false}}));
    // Without the log, the sensor's reading where the kernel gives one.
    auto sensed = drive(500'000'000'000, 60'000'000'000);
    // The sensor replaces only the temperature. Its 76 °C goes through the same limit as a value
    // from the log, and the lifespan stays unavailable.
    sensed.sensorTemperatureCelsius = 76;
    EXPECT_EQ(content::driveTiles(t, sensed),
              (std::vector<StatTile>{{"disk.temperature", "76 °C", "disk.temperature.hot", false, true},
                                     {"disk.lifespan", "—", "disk.notAvailable", false, false},
                                     {"disk.free", "60 GB", "12% of 500 GB", false, false}}));

    struct Case {
        std::int64_t capacity, available;
        QString note;
        bool warning;
    };
    // The share alone doesn't decide the warning: 9.9 of 50 GB is 19.8% and warns, while the 12%
    // of 500 GB in the tiles above does not. The note rounds 19.8 to 20. A capacity of zero reads
    // as 100% free without a warning, so there is no division by zero.
    for (const auto& c : {Case{500'000'000'000, 40'000'000'000, "8% of 500 GB", true},
                          Case{50'000'000'000, 9'900'000'000, "20% of 50 GB", true},
                          Case{0, 0, "100% of bytes.zero", false}}) {
        // The free space tile comes last with or without a log, which is why back() finds it.
        const StatTile free = content::driveTiles(t, drive(c.capacity, c.available)).back();
        EXPECT_EQ(free.note, c.note);
        EXPECT_EQ(free.warning, c.warning) << c.note.toStdString();
    }
}

TEST(DiskHealthContent, PurgeableCard) {
    struct Case {
        std::int64_t purgeable, snapshots;
        bool shows;
        QString help;
    };
    // Without snapshots the card needs more than 1,000,000,000 bytes: exactly that amount hides it
    // and one byte more shows it. A single snapshot shows it even for 5 bytes. The help text
    // depends only on the snapshot count, with separate forms for none, one and several.
    for (const auto& c : {Case{1'000'000'000, 0, false, "purgeable.detailNoSnapshots"},
                          Case{1'000'000'001, 0, true, "purgeable.detailNoSnapshots"},
                          Case{5, 1, true, "1 snapshot"}, Case{5, 3, true, "3 snapshots"}}) {
        auto report = drive(1, 1);
        report.purgeable = ByteCount{c.purgeable};
        report.localSnapshots = c.snapshots;
        EXPECT_EQ(content::showsPurgeable(report), c.shows) << c.purgeable;
        EXPECT_EQ(content::purgeableHelp(t, report), c.help);
    }
    auto report = drive(1, 1);
    report.purgeable = ByteCount{3'200'000'000};
    EXPECT_EQ(content::purgeableTitle(t, report), "3.2 GB purgeable");
}

TEST(DiskHealthContent, BatteryTiles) {
    // The values are positional: 1234 cycles of 1000, a capacity of 0.874, 30.5 °C, a charge of
    // 100 and the charging flag. The fraction becomes 87% and the temperature rounds up to 31.
    // Going past the cycle limit raises no warning by itself.
    BatteryHealth battery{1234, 1000, 0.874, 30.5, 100, true, BatteryHealth::Condition::normal};
    EXPECT_EQ(content::batteryTiles(t, battery),
              (std::vector<StatTile>{{"battery.capacity", "87%", std::nullopt, false, true},
                                     {"battery.cycles", "1,234", "of 1,000", false, false},
                                     {"disk.temperature", "31 °C", std::nullopt, false, false},
                                     {"battery.charge", "100%", "battery.charging", false, false}}));
    EXPECT_EQ(content::batteryPill(t, battery), "battery.normal");

    // Only the cycle count is known here. Each missing value becomes a dash, the "of" note
    // disappears with the cycle limit, and the warning on the capacity tile is set although the
    // capacity itself is missing, so it comes from the condition.
    const BatteryHealth bare{7,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             false,
                             BatteryHealth::Condition::serviceRecommended};
    EXPECT_EQ(content::batteryTiles(t, bare),
              (std::vector<StatTile>{{"battery.capacity", "—", std::nullopt, true, true},
                                     {"battery.cycles", "7", std::nullopt, false, false},
                                     {"disk.temperature", "—", std::nullopt, false, false},
                                     {"battery.charge", "—", "battery.onBattery", false, false}}));
    EXPECT_EQ(content::batteryPill(t, bare), "battery.service");

    // Rounding goes to the nearest whole degree with halves away from zero: 30.49 falls to 30, and
    // -0.5 becomes -1 rather than 0.
    for (const auto& [celsius, text] : {std::pair{30.49, "30 °C"}, std::pair{-0.5, "-1 °C"}}) {
        battery.temperatureCelsius = celsius;
        EXPECT_EQ(content::batteryTiles(t, battery)[2].value, text);
    }
}

TEST(DiskHealthContent, WiFiCard) {
    using P = WiFiProtection;
    // The card needs something to say: a network name or a known protection. A status with neither
    // is treated like no status at all.
    EXPECT_FALSE(content::showsWiFi(std::nullopt));
    EXPECT_FALSE(content::showsWiFi(WiFiStatus{std::nullopt, P::unknown}));
    EXPECT_TRUE(content::showsWiFi(WiFiStatus{"Home", P::unknown}));
    EXPECT_TRUE(content::showsWiFi(WiFiStatus{std::nullopt, P::open}));

    struct Case {
        WiFiStatus status;
        content::WiFiCard card;
    };
    // The first flag tells whether the connection counts as safe. Only weak and open clear it; an
    // unknown protection is shown like a secure one, without a detail. A network without a name
    // gets a general title.
    for (const auto& c : {Case{{"Cafe", P::weak}, {false, "Cafe", "finding.wifi.weak"}},
                          Case{{std::nullopt, P::open}, {false, "disk.wifiConnected", "finding.wifi.detail"}},
                          Case{{"Home", P::secure}, {true, "Home", std::nullopt}},
                          Case{{"Home", P::unknown}, {true, "Home", std::nullopt}}}) {
        EXPECT_EQ(content::wifiCard(t, c.status), c.card) << c.card.title.toStdString();
    }
}

TEST(DiskHealthContent, OtherDriveLines) {
    // The free space is zero and the status unknown, but neither reaches the line, which carries
    // just the path, the name, the capacity and a symbol.
    auto stick = drive(8'000'000'000, 0, DriveStatus::unknown);
    stick.name = "Stick";
    stick.volumePath = "/media/stick";
    auto data = stick;
    data.name = "Data";
    data.volumePath = "/data";
    // This flag alone makes the second drive's symbol differ. The lines keep the order of the
    // drives passed in.
    data.isInternal = true;
    EXPECT_EQ(content::otherDriveLines(t, {stick, data}),
              (std::vector<content::OtherDriveLine>{{"/media/stick", "Stick", "8 GB", "externaldrive"},
                                                    {"/data", "Data", "8 GB", "internaldrive"}}));
}

class DiskHealthPresenterTest : public testing::AppModelTest {};

TEST_F(DiskHealthPresenterTest, FollowsTheHealthModel) {
    AppModel::Services steered = services();
    // The reader gives two local snapshots and no drive log. That accounts for the free button and
    // for the three tiles expected below.
    steered.healthReaders.drives = [] {
        auto report = drive(500'000'000'000, 40'000'000'000);
        report.localSnapshots = 2;
        return HealthModel::DriveReadings{report, {}};
    };
    steered.healthReaders.battery = [] { return std::optional<BatteryHealth>(); };
    steered.healthReaders.wifi = [] {
        return std::optional<WiFiStatus>(WiFiStatus{"Cafe", WiFiProtection::open});
    };
    AppModel model(std::move(steered));
    DiskHealthPresenter presenter;
    presenter.setModel(&model);
    const testing::SignalCount changed(&presenter, &DiskHealthPresenter::changed);

    // Connecting a model reads nothing by itself, so until the first refresh the presenter has to
    // cope with having no report.
    EXPECT_FALSE(presenter.hasDrive());
    EXPECT_TRUE(presenter.driveTiles().isEmpty());
    EXPECT_FALSE(presenter.showsPurgeable());
    presenter.refresh();
    // The readings arrive after refresh() has returned, so the test waits for the drive and only
    // then looks at the texts and flags that come from it.
    ASSERT_TRUE(testing::waitUntil([&] { return presenter.hasDrive(); }));
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(presenter.verdict(), model.t().string("disk.status.healthy"));
    EXPECT_EQ(presenter.driveTiles().size(), 3);
    EXPECT_TRUE(presenter.showsFreeButton());
    EXPECT_FALSE(presenter.hasBattery());
    // The Wi-Fi reader would report an open network, but refresh() doesn't ask it. Only
    // refreshWiFi() does.
    EXPECT_FALSE(presenter.showsWiFi());

    presenter.refreshWiFi();
    ASSERT_TRUE(testing::waitUntil([&] { return presenter.showsWiFi(); }));
    EXPECT_FALSE(presenter.wifiSafe());
    EXPECT_EQ(presenter.wifiTitle(), "Cafe");

    presenter.setDiskWarnings(false);
    EXPECT_FALSE(model.health()->diskWarnings());

    // Without an enabled helper the snapshot task only shows the alert; the drives are read again anyway.
    const testing::SignalCount driveRead(model.health(), &HealthModel::diskCheckedAtChanged);
    // The counter above is attached before this call, so a reading that finishes quickly is still
    // counted.
    presenter.freePurgeable();
    ASSERT_TRUE(testing::waitUntil([&] { return driveRead.count() > 0; }));
    EXPECT_EQ(model.errorText(), model.t().string("error.helperNeeded"));
    EXPECT_FALSE(presenter.freeing());
}

} // namespace
} // namespace sorvane
