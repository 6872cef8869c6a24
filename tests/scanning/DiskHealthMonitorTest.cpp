/*
 * Checks the drive reports from the pure helper functions up to whole reports. The helper tests
 * pass plain values in and compare exact results. The later tests point the monitor's paths and
 * callbacks at a temporary sysfs, udev and mountinfo tree built by VolumesMachine, so names,
 * order, status and temperatures are predictable. Capacities still come from the file systems the
 * test really runs on, so there they are only checked to be positive. The last test leaves every
 * setting at its default and asserts just what holds on an ordinary host.
 */
#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "scanning/BlockDevices.hpp"
#include "scanning/DiskHealthMonitor.hpp"
#include "tests/scanning/DriveFixture.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::DriveFixture;

// Decimal, not binary: 10 * GB is exactly 10,000,000,000 bytes, the limit the low-space cases
// approach from both sides.
constexpr std::int64_t GB = 1'000'000'000;

// Fills a fixed 128-byte field with the text. Longer text is cut at 128 bytes; shorter text stays
// zero-terminated because the buffer starts out zeroed. Zeros inside the text are copied too,
// since the length comes from the view.
std::array<char, 128> modelBuffer(std::string_view text) {
    std::array<char, 128> buffer{};
    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size()));
    return buffer;
}

// Two limits apply independently: less than 10 GB free, or less than one tenth of the capacity. 10
// GB less one byte on a 50 GB drive is low although a fifth is free, and 99 GB on a 1000 GB drive
// is low although it is far above 10 GB. Zero and negative capacities are not reported as low.
TEST(DriveReport, LowSpaceRuleAndFreeFraction) {
    struct Case {
        std::int64_t capacity, available;
        bool low;
    };
    const Case cases[] = {
        {0, 0, false},
        {-1, 5, false},
        {500 * GB, 9'999'999'999, true},
        {50 * GB, 10 * GB, false}, // exactly 10 GB is not low
        {50 * GB, 10 * GB - 1, true},
        {1000 * GB, 99 * GB, true}, // below one tenth
        {1000 * GB, 100 * GB, false},
        {1000 * GB, 150 * GB, false},
    };
    for (const auto& c : cases) {
        DriveReport report;
        report.capacity = ByteCount{c.capacity};
        report.available = ByteCount{c.available};
        EXPECT_EQ(report.isLowOnSpace(), c.low) << c.capacity << " " << c.available;
    }
    // A report without figures answers 1.0, so an unknown drive does not look full. 50 of 200
    // bytes is 0.25, which a double holds exactly, so plain equality is enough.
    DriveReport empty;
    EXPECT_EQ(empty.freeFraction(), 1.0);
    empty.capacity = ByteCount{200};
    empty.available = ByteCount{50};
    EXPECT_EQ(empty.freeFraction(), 0.25);
}

// Available space prefers the third field of VolumeResources and falls back to the fourth when the
// third is zero. Purgeable space is what the chosen figure exceeds the plain one by.
TEST(DiskHealthMonitor, VolumeValuesAndPurgeable) {
    EXPECT_EQ(DiskHealthMonitor::volumeValues(std::nullopt), VolumeValues{});

    // With the third field at 0 the plain 80 GB is taken, so chosen and plain figures are equal
    // and nothing is purgeable.
    const VolumeResources plainOnly{"Data", 500 * GB, 0, 80 * GB};
    const auto values = DiskHealthMonitor::volumeValues(plainOnly);
    EXPECT_EQ(values, (VolumeValues{"Data", ByteCount{500 * GB}, ByteCount{80 * GB}}));
    EXPECT_EQ(DiskHealthMonitor::purgeable(values.available, 80 * GB), ByteCount::zero);

    // Here 120 GB wins over the plain 100 GB, which leaves 20 GB purgeable. The swapped order
    // would give minus 20 GB and is held at zero; a missing plain figure counts as zero, so the
    // whole 100 GB remains.
    const VolumeResources withPurgeable{std::nullopt, 500 * GB, 120 * GB, 100 * GB};
    const auto important = DiskHealthMonitor::volumeValues(withPurgeable);
    EXPECT_EQ(important.available, ByteCount{120 * GB});
    EXPECT_EQ(DiskHealthMonitor::purgeable(important.available, 100 * GB), ByteCount{20 * GB});
    EXPECT_EQ(DiskHealthMonitor::purgeable(ByteCount{100 * GB}, 120 * GB), ByteCount::zero);
    EXPECT_EQ(DiskHealthMonitor::purgeable(ByteCount{100 * GB}, std::nullopt), ByteCount{100 * GB});

    EXPECT_EQ(DiskHealthMonitor::volumeValues(VolumeResources{}), VolumeValues{});
}

// Blanks and tabs are trimmed at both ends, and a text with nothing left becomes nullopt rather
// than an empty string.
TEST(DiskHealthMonitor, ModelText) {
    EXPECT_EQ(DiskHealthMonitor::modelText(modelBuffer("Fixture SSD   ")), "Fixture SSD");
    EXPECT_EQ(DiskHealthMonitor::modelText(modelBuffer("\t Fixture SSD\t")), "Fixture SSD");
    EXPECT_EQ(DiskHealthMonitor::modelText(modelBuffer("     ")), std::nullopt);
    EXPECT_EQ(DiskHealthMonitor::modelText(modelBuffer("")), std::nullopt);
    // The literal is split because a hex escape takes as many hex digits as follow, and B is one.
    // The invalid byte 0xFF comes back as U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(DiskHealthMonitor::modelText(modelBuffer("A\xFF"
                                                       "B")),
              "A\xEF\xBF\xBD"
              "B");
    // The explicit length 5 keeps the embedded zero and the "CD" behind it in the buffer; the
    // model text must still end at that zero.
    EXPECT_EQ(DiskHealthMonitor::modelText(modelBuffer(std::string("AB\0CD", 5))), "AB");
    std::array<char, 128> full;
    full.fill('M'); // no terminating zero: all 128 bytes
    EXPECT_EQ(DiskHealthMonitor::modelText(full), std::string(128, 'M'));
}

// Follows a reader's answer through readerLog into startupReport, once with a failure code, once
// with a usable page and once with a page too short to parse.
TEST(DiskHealthMonitor, StartupReportFromTheReader) {
    const VolumeValues values{std::nullopt, ByteCount{500 * GB}, ByteCount{120 * GB}};
    // All other bytes stay zero and raise no issue of their own, so the wear value alone decides
    // the status.
    std::vector<std::uint8_t> log(512, 0);
    log[5] = 85; // 85 % used
    const auto report = [&](std::int32_t result, std::span<const std::uint8_t> page, std::string_view model,
                            std::int64_t snapshots) {
        return DiskHealthMonitor::startupReport(
            values, ByteCount{GB}, DiskHealthMonitor::readerLog(result, page, modelBuffer(model)), snapshots);
    };

    DriveReport expected;
    // The volume values carry no name and no system name is passed in, so the report falls back to
    // "Linux".
    expected.name = "Linux";
    expected.volumePath = "/";
    expected.isInternal = true;
    expected.capacity = ByteCount{500 * GB};
    expected.available = ByteCount{120 * GB};
    expected.status = DriveStatus::unknown;
    expected.purgeable = ByteCount{GB};
    expected.localSnapshots = 2;
    // A non-zero result discards the page and the model together, even though both buffers hold
    // good data. Capacity, purgeable space and snapshots do not depend on the reader and stay.
    EXPECT_EQ(report(-3, log, "Fixture SSD", 2), expected);

    // From here on the expectation gains what a successful read adds: model, log, issue and
    // status.
    expected.model = "Fixture SSD";
    expected.status = DriveStatus::issues;
    expected.issues = {DriveIssue::worn};
    expected.smart = NVMeHealthLog::parse(log);
    EXPECT_EQ(report(0, log, "Fixture SSD   ", 2), expected);

    // Result 0 is not sufficient by itself: 100 of the 512 bytes cannot be parsed, so the status
    // stays unknown instead of becoming healthy.
    const auto unparsable = report(0, std::span(log).first(100), "   ", 0);
    EXPECT_EQ(unparsable.status, DriveStatus::unknown);
    EXPECT_FALSE(unparsable.smart);
    EXPECT_FALSE(unparsable.model);
    EXPECT_TRUE(unparsable.issues.empty());
}

// Covers the quoting forms of os-release values: double quotes with backslash escapes, single
// quotes and no quotes. An empty value counts as missing, so the caller can use its fallback name.
TEST(DiskHealthMonitor, PrettyNameOfTheSystem) {
    EXPECT_EQ(DiskHealthMonitor::prettyName("ID=debian\nPRETTY_NAME=\"Debian \\\"x\\\" 12\"\n"), "Debian \"x\" 12");
    EXPECT_EQ(DiskHealthMonitor::prettyName("PRETTY_NAME='Arch Linux'"), "Arch Linux");
    EXPECT_EQ(DiskHealthMonitor::prettyName("PRETTY_NAME=Plain"), "Plain");
    EXPECT_EQ(DiskHealthMonitor::prettyName("PRETTY_NAME=\"\"\nNAME=x\n"), std::nullopt);
    EXPECT_EQ(DiskHealthMonitor::prettyName(""), std::nullopt);
}

// A line counts only if it starts with the snapshot prefix. The heading, blank lines, an indented
// entry and a mention in mid-line add nothing, and the last line counts without a newline.
TEST(DiskHealthMonitor, CountsSnapshotLines) {
    const struct {
        const char* listing;
        std::int64_t count;
    } cases[] = {
        {"", 0},
        {"com.apple.TimeMachine.2024-03-01-101010.local\n", 1},
        {"Snapshots for disk /:\ncom.apple.TimeMachine.2024-03-01-101010.local\n\n\n"
         "com.apple.TimeMachine.2024-03-02-101010.local",
         2},
        {" com.apple.TimeMachine.2024-03-01-101010.local\n", 0},
        {"note: com.apple.TimeMachine.x\n", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiskHealthMonitor::countLocalSnapshots(c.listing), c.count) << c.listing;
}

// The result is standard output alone: the text on stderr is left out and exit code 3 does not
// discard it. The shell's printf turns \377 into the byte 0xFF, which is repaired to U+FFFD.
TEST(DiskHealthMonitor, RunCommandReturnsRepairedOutput) {
    EXPECT_EQ(DiskHealthMonitor::runCommand("/bin/sh", {"-c", "printf 'a\\377b'; echo noise >&2; exit 3"}),
              "a\xEF\xBF\xBD"
              "b");
    // A program that cannot be started yields an empty text, which callers cannot tell from a
    // command that printed nothing.
    EXPECT_EQ(DiskHealthMonitor::runCommand("/nonexistent/tool", {"listlocalsnapshots", "/"}), "");
}

// A machine with an NVMe start-up drive and a mix of other mounts.
struct VolumesMachine {
    // Declared before the monitor, so it is destroyed after it and outlives it.
    DriveFixture fixture;
    DiskHealthMonitor monitor;

    VolumesMachine() {
        // Disks come before their partitions, because partition() places its folder below the path
        // the disk call returns. The numbers must match those in the mount table further down.
        const auto nvme = fixture.nvmeDisk("nvme0", "Fixture NVMe", "259:0");
        fixture.partition(nvme, "nvme0n1p1", "259:1");
        fixture.partition(nvme, "nvme0n1p2", "259:2");
        fixture.partition(nvme, "nvme0n1p3", "259:3");
        const auto usb = fixture.disk(
            "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "8:16", true);
        fixture.partition(usb, "sdb1", "8:17");
        const auto sata =
            fixture.disk("pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdc", "8:32");
        fixture.partition(sata, "sdc1", "8:33");
        // Loop devices sit below virtual/block and have no partitions; their own numbers appear in
        // the mount table.
        fixture.disk("virtual/block/loop0", "7:0");
        fixture.disk("virtual/block/loop1", "7:1");
        // The plain label has underscores where the encoded one has \x20. The tests expect
        // "Fixture Root" with a blank, so the encoded label must be preferred and decoded.
        fixture.udevRecord("259:2", "E:ID_FS_LABEL=Fixture_Root\nE:ID_FS_LABEL_ENC=Fixture\\x20Root\n");
        fixture.udevRecord("259:3",
                           "E:ID_FS_TYPE=ext4\nE:ID_FS_LABEL=Home_Files\nE:ID_FS_LABEL_ENC=Home\\x20Files\n");

        // folder() makes the mount points real, which they must be for a capacity to be read from
        // them.
        const std::string home = fixture.folder("home");
        const std::string stick = fixture.folder("media/USB STICK");
        const std::string image = fixture.folder("image");
        const std::string covered = fixture.folder("covered");
        const std::string data = fixture.folder("data");
        using F = DriveFixture;
        // Of these lines only home, the stick, the image, data and the second "covered" mount are
        // to be listed. The others are kernel file systems, the EFI partition, a network share, a
        // squashfs image, a bind mount of a subfolder, repeated mounts of a listed device or of
        // the root, a hidden folder and a mount point that does not exist. The btrfs line has
        // number 0:45, which no sysfs entry carries, so its disk can be found only through the
        // source /dev/sdc1.
        fixture.mounts(
            F::mountLine(20, "259:2", "/", "/", "ext4", "/dev/nvme0n1p2") +
            F::mountLine(21, "0:21", "/", "/proc", "proc", "proc") +
            F::mountLine(22, "0:22", "/", "/sys", "sysfs", "sysfs") +
            F::mountLine(23, "0:25", "/", "/run", "tmpfs", "tmpfs") +
            F::mountLine(24, "0:26", "/", "/dev/shm", "tmpfs", "tmpfs") +
            F::mountLine(25, "259:1", "/", "/boot/efi", "vfat", "/dev/nvme0n1p1") +
            F::mountLine(26, "259:3", "/", home, "ext4", "/dev/nvme0n1p3") +
            F::mountLine(27, "8:17", "/", stick, "vfat", "/dev/sdb1") +
            F::mountLine(28, "0:50", "/", fixture.folder("net"), "nfs4", "server:/export") +
            F::mountLine(29, "7:0", "/", fixture.folder("snap-image"), "squashfs", "/dev/loop0") +
            F::mountLine(30, "7:1", "/", image, "iso9660", "/dev/loop1") +
            F::mountLine(31, "259:3", "/sub", fixture.folder("bind"), "ext4", "/dev/nvme0n1p3") +
            F::mountLine(32, "259:3", "/", fixture.folder("home-again"), "ext4", "/dev/nvme0n1p3") +
            F::mountLine(33, "8:49", "/", fixture.at("not-mounted-here"), "ext4", "/dev/sdd1") +
            F::mountLine(34, "8:65", "/", fixture.folder(".hidden"), "ext4", "/dev/sde1") +
            F::mountLine(35, "8:81", "/", covered, "ext4", "/dev/sdf1") +
            F::mountLine(36, "259:2", "/", fixture.folder("root-again"), "ext4", "/dev/nvme0n1p2") +
            F::mountLine(37, "0:45", "/@data", data, "btrfs", "/dev/sdc1") +
            F::mountLine(38, "8:97", "/", covered, "ext4", "/dev/sdg1"));
        // The monitor and its NVMe reader keep separate paths. Both have to be redirected, or part
        // of a report would describe the machine running the test.
        monitor.mountInfo = fixture.mountInfo();
        monitor.sys = fixture.sys();
        monitor.udevData = fixture.udev();
        monitor.nvme.mountInfo = fixture.mountInfo();
        monitor.nvme.sys = fixture.sys();
        monitor.nvme.dev = fixture.dev();
    }
};

// The part of a report that is the same on every host. Capacity is left out because it depends on
// the file system below the temporary folder.
struct Seen {
    std::string name, path;
    bool internal;
    friend bool operator==(const Seen&, const Seen&) = default;
};

TEST(DiskHealthMonitor, OtherVolumesAreTheBrowsableLocalOnes) {
    VolumesMachine machine;
    std::vector<Seen> seen;
    // Volumes other than the start-up one carry no health data: unknown status, no log, no model,
    // no purgeable space and no snapshots.
    for (const auto& report : machine.monitor.otherVolumes()) {
        seen.push_back({report.name, report.volumePath, report.isInternal});
        EXPECT_GT(report.capacity.bytes, 0);
        EXPECT_EQ(report.status, DriveStatus::unknown);
        EXPECT_TRUE(report.issues.empty());
        EXPECT_FALSE(report.smart);
        EXPECT_FALSE(report.model);
        EXPECT_EQ(report.purgeable, ByteCount::zero);
        EXPECT_EQ(report.localSnapshots, 0);
    }
    const auto& f = machine.fixture;
    // The list keeps the order of the mount table. "Home Files" is the udev label; volumes without
    // one are named after the last part of their mount point. The USB stick and the loop image
    // count as external.
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {"Home Files", f.at("home"), true},
                        {"USB STICK", f.at("media/USB STICK"), false},
                        {"image", f.at("image"), false},
                        {"data", f.at("data"), true},
                        {"covered", f.at("covered"), false}, // the later mount, on a disk sysfs does not know
                    }));

    // An unreadable mount table gives an empty list, not an exception.
    machine.monitor.mountInfo = f.at("missing");
    EXPECT_TRUE(machine.monitor.otherVolumes().empty());
}

TEST(DiskHealthMonitor, InternalReportOfAFixtureMachine) {
    VolumesMachine machine;
    // The temperature is a little-endian number of kelvins in bytes 1 and 2: 0x015E is 350, and
    // 350 - 273 gives the 77 °C expected below. Answering true for "nvme0" alone also proves that
    // the controller is asked, not the namespace disk nvme0n1.
    machine.monitor.nvme.readHealthLog = [](const fs::path& device, std::span<std::uint8_t, 512> page) {
        page[1] = 0x5E; // 350 K
        page[2] = 0x01;
        return device.filename() == "nvme0";
    };
    // Replaces the listing with a fixed one, so the snapshot count does not depend on the host.
    machine.monitor.localSnapshotListing = [] {
        return std::string("com.apple.TimeMachine.2024-03-01-101010.local\n");
    };

    const auto report = machine.monitor.internalReport();
    EXPECT_EQ(report.name, "Fixture Root");
    EXPECT_EQ(report.volumePath, "/");
    EXPECT_EQ(report.model, "Fixture NVMe");
    EXPECT_TRUE(report.isInternal);
    EXPECT_GT(report.capacity.bytes, 0); // statvfs of the real "/"
    EXPECT_EQ(report.purgeable, ByteCount::zero);
    EXPECT_EQ(report.status, DriveStatus::issues);
    EXPECT_EQ(report.issues, std::vector{DriveIssue::temperature});
    ASSERT_TRUE(report.smart);
    EXPECT_EQ(report.smart->temperatureCelsius, 77);
    EXPECT_EQ(report.localSnapshots, 1);

    // The name is tried in steps: the udev label, then PRETTY_NAME, then "Linux". Removing the
    // first two sources reaches the last step, and writing an os-release file brings back the
    // middle one.
    machine.monitor.nvme.readHealthLog = nullptr; // no drive answers
    machine.monitor.udevData = machine.fixture.at("no-udev");
    machine.monitor.osRelease = machine.fixture.at("missing-os-release");
    EXPECT_EQ(machine.monitor.internalReport().name, "Linux");
    machine.monitor.osRelease = machine.fixture.folder("etc") + "/os-release";
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // next report reads it.
    std::ofstream(machine.monitor.osRelease) << "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n";
    const auto unknown = machine.monitor.internalReport();
    EXPECT_EQ(unknown.name, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(unknown.status, DriveStatus::unknown);
    EXPECT_FALSE(unknown.smart);
    // The model disappears along with the log, although the controller's model file still exists
    // in the fixture.
    EXPECT_FALSE(unknown.model);
    EXPECT_GT(unknown.capacity.bytes, 0);
}

TEST(BlockDevices, SensorTemperatureOfAController) {
    testing::TempDir dir;
    const fs::path controller = dir.path();
    EXPECT_EQ(block_devices::sensorTemperature(controller), std::nullopt);
    dir.write("hwmon0/name", "nvme\n"); // a sensor folder without a temperature
    EXPECT_EQ(block_devices::sensorTemperature(controller), std::nullopt);
    // The kernel gives thousandths of a degree, rounded here to the nearest whole one: 36850
    // becomes 37 and 36499 becomes 36. Zero is a valid reading, while text that is no number gives
    // nullopt.
    const struct {
        const char* text;
        std::optional<std::int64_t> celsius;
    } cases[] = {
        {"36850\n", 37}, {"36499", 36},           {"-5000\n", -5},
        {"0\n", 0},      {"hot\n", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        dir.write("hwmon2/temp1_input", c.text);
        EXPECT_EQ(block_devices::sensorTemperature(controller), c.celsius) << c.text;
    }
    // hwmon0 still has no temperature file and is passed over, so hwmon1 is the first that can
    // answer.
    dir.write("hwmon1/temp1_input", "41000\n"); // the first sensor in name order answers
    EXPECT_EQ(block_devices::sensorTemperature(controller), 41);
}

// The report judges the log it is given (the helper's, in the application); without one it shows the
// drive's sensor temperature where the kernel offers it, and the status stays unknown.
TEST(DiskHealthMonitor, TheLogWhenThereIsOneElseTheSensorTemperature) {
    VolumesMachine machine;
    // Must be the same controller folder that nvmeDisk() creates for "nvme0", or the sensor would
    // belong to no known drive.
    const auto controller = machine.fixture.sys() / "devices/pci0000:00/0000:00:01.0/nvme/nvme0";
    fs::create_directories(controller / "hwmon4");
    std::ofstream(controller / "hwmon4/temp1_input") << "46850\n";
    bool asked = false;
    // The assignment is also the return value: the call is recorded and the read reported as
    // successful.
    machine.monitor.nvme.readHealthLog = [&](const fs::path&, std::span<std::uint8_t, 512>) {
        return asked = true;
    };

    NVMeHealthLog hot;
    hot.temperatureCelsius = 80;
    hot.availableSpare = 100;
    // The lambda refers to the local log, which therefore has to live until the callback is
    // replaced below.
    machine.monitor.startupLog = [&] { return std::optional(StartupDriveLog{hot, "Helper NVMe"}); };
    const auto judged = machine.monitor.internalReport();
    EXPECT_EQ(judged.smart, hot);
    EXPECT_EQ(judged.model, "Helper NVMe");
    EXPECT_EQ(judged.status, DriveStatus::issues);
    EXPECT_EQ(judged.sensorTemperatureCelsius, std::nullopt);
    EXPECT_FALSE(asked); // the drive itself is not asked when the log comes from elsewhere

    // An empty answer leaves log and model empty even though readHealthLog would report success.
    // The sensor then fills the gap: 46850 rounds to 47.
    machine.monitor.startupLog = [] { return std::optional<StartupDriveLog>(); };
    const auto sensed = machine.monitor.internalReport();
    EXPECT_EQ(sensed.status, DriveStatus::unknown);
    EXPECT_FALSE(sensed.smart);
    EXPECT_FALSE(sensed.model);
    EXPECT_EQ(sensed.sensorTemperatureCelsius, 47);

    // The sensor of a drive that does not hold "/" is not the start-up drive's.
    machine.fixture.mounts(DriveFixture::mountLine(20, "8:33", "/", "/", "ext4", "/dev/sdc1"));
    // The table now has this single line, and the SATA disk has no sensor folder, so the NVMe
    // reading of 47 must not appear.
    EXPECT_EQ(machine.monitor.internalReport().sensorTemperatureCelsius, std::nullopt);
}

// Runs against the host with default settings, so it asserts relations instead of values: without
// a log the status has to be unknown, and "/" never shows up among the other volumes.
TEST(DiskHealthMonitor, RealMachine) {
    const DiskHealthMonitor monitor;
    const auto report = monitor.internalReport();
    EXPECT_EQ(report.volumePath, "/");
    EXPECT_GT(report.capacity.bytes, 0);
    EXPECT_LE(report.available, report.capacity);
    EXPECT_EQ(report.localSnapshots, 0);
    EXPECT_TRUE(report.smart || report.status == DriveStatus::unknown);
    for (const auto& volume : monitor.otherVolumes()) {
        EXPECT_NE(volume.volumePath, "/");
        EXPECT_GT(volume.capacity.bytes, 0);
    }
}

} // namespace
} // namespace sorvane
