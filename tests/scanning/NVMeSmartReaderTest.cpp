#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "scanning/nvme/NVMeSmartReader.hpp"
#include "tests/scanning/DriveFixture.hpp"

namespace sorvane {
namespace {

namespace fs = std::filesystem;
using testing::DriveFixture;

constexpr const char* kModel = "Fixture NVMe 1TB                        ";

// A fixture machine whose root file system is on the second partition of an NVMe drive, with a
// substitute for the root-only log command that records which devices it was asked for.
struct NVMeMachine {
    DriveFixture fixture;
    std::vector<fs::path> asked;
    std::vector<fs::path> answering; // devices whose log can be read

    NVMeMachine() {
        const auto disk = fixture.nvmeDisk("nvme0", kModel, "259:0");
        fixture.partition(disk, "nvme0n1p1", "259:1");
        fixture.partition(disk, "nvme0n1p2", "259:2");
        fixture.mounts(DriveFixture::mountLine(20, "0:5", "/", "/proc", "proc", "proc") +
                       DriveFixture::mountLine(21, "259:2", "/", "/", "ext4", "/dev/nvme0n1p2") +
                       DriveFixture::mountLine(22, "259:1", "/", "/boot/efi", "vfat", "/dev/nvme0n1p1"));
        answering.push_back(fixture.dev() / "nvme0");
    }

    NVMeSmartSources sources() {
        NVMeSmartSources sources;
        sources.mountInfo = fixture.mountInfo();
        sources.sys = fixture.sys();
        sources.dev = fixture.dev();
        sources.readHealthLog = [this](const fs::path& device,
                                       std::span<std::uint8_t, nvmeHealthLogSize> page) {
            asked.push_back(device);
            if (std::find(answering.begin(), answering.end(), device) == answering.end()) {
                page[0] = 0xEE; // a failed attempt may leave anything behind
                return false;
            }
            page[5] = static_cast<std::uint8_t>(asked.size()); // tells which attempt answered
            return true;
        };
        return sources;
    }
};

TEST(NVMeSmartReader, ReadsTheDriveBehindTheRootFileSystem) {
    NVMeMachine machine;
    std::array<std::uint8_t, 512> log{};
    std::array<char, 128> model{};
    ASSERT_EQ(readNVMeSMARTLog(log.data(), 512, model.data(), 128, machine.sources()), 0);
    EXPECT_EQ(machine.asked, std::vector{machine.fixture.dev() / "nvme0"});
    EXPECT_EQ(log[5], 1);
    EXPECT_STREQ(model.data(), kModel); // the drive's padding stays; the report trims it

    // A null model buffer, or one of length 0, only fills the log.
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 512, nullptr, 128, machine.sources()), 0);
    std::array<char, 4> untouched{'a', 'b', 'c', '\0'};
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 600, untouched.data(), 0, machine.sources()), 0);
    EXPECT_STREQ(untouched.data(), "abc");

    // A model that does not fit leaves an empty text, and the log is still read.
    std::array<char, 8> small{'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 512, small.data(), 8, machine.sources()), 0);
    EXPECT_STREQ(small.data(), "");
}

TEST(NVMeSmartReader, ResultCodes) {
    NVMeMachine machine;
    std::vector<std::uint8_t> log(511, 0xAA);
    std::array<char, 16> model{};
    model.fill('m');
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 511, model.data(), 16, machine.sources()), -1);
    EXPECT_EQ(readNVMeSMARTLog(nullptr, 512, model.data(), 16, machine.sources()), -1);
    EXPECT_TRUE(std::all_of(log.begin(), log.end(), [](auto b) { return b == 0xAA; }));
    EXPECT_TRUE(std::all_of(model.begin(), model.end(), [](char c) { return c == 'm'; }));
    EXPECT_TRUE(machine.asked.empty());

    log.resize(512);
    auto sources = machine.sources();
    sources.mountInfo = machine.fixture.at("no-such-mountinfo");
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 512, model.data(), 16, sources), -2);

    // Without root the command fails: no log, model untouched.
    machine.answering.clear();
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 512, model.data(), 16, machine.sources()), -3);
    EXPECT_EQ(model[0], 'm');
}

TEST(NVMeSmartReader, RootOnOtherDrivesGivesNoLog) {
    DriveFixture fixture;
    const auto sata = fixture.disk("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "8:0");
    fixture.partition(sata, "sda1", "8:1");
    fixture.nvmeDisk("nvme0", kModel, "259:0"); // present, but not under "/"
    fixture.mounts(DriveFixture::mountLine(21, "8:1", "/", "/", "ext4", "/dev/sda1"));

    bool asked = false;
    NVMeSmartSources sources{fixture.mountInfo(), fixture.sys(), fixture.dev(),
                             [&](const fs::path&, std::span<std::uint8_t, 512>) { return asked = true; }};
    std::array<std::uint8_t, 512> log{};
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 512, nullptr, 0, sources), -3);
    EXPECT_FALSE(asked);

    fixture.mounts(""); // no "/" at all
    EXPECT_EQ(readNVMeSMARTLog(log.data(), 512, nullptr, 0, sources), -3);
}

TEST(NVMeSmartReader, FollowsStackedDevicesAndTakesTheFirstLog) {
    DriveFixture fixture;
    const auto first = fixture.nvmeDisk("nvme0", "First", "259:0");
    const auto second = fixture.nvmeDisk("nvme1", "Second", "259:5");
    const auto firstPart = fixture.partition(first, "nvme0n1p3", "259:3");
    const auto secondPart = fixture.partition(second, "nvme1n1p3", "259:7");
    const auto mapped = fixture.disk("virtual/block/dm-0", "253:0");
    fixture.member(mapped, firstPart);
    fixture.member(mapped, secondPart);
    // btrfs reports an anonymous device number; its source names the mapped device.
    fixture.mounts(DriveFixture::mountLine(21, "0:31", "/@", "/", "btrfs", "/dev/dm-0"));

    std::vector<fs::path> asked;
    NVMeSmartSources sources{fixture.mountInfo(), fixture.sys(), fixture.dev(),
                             [&](const fs::path& device, std::span<std::uint8_t, 512> page) {
                                 asked.push_back(device);
                                 if (device.filename() == "nvme1") return true;
                                 page[0] = 0xEE; // left behind by the failed attempt
                                 return false;
                             }};
    std::array<std::uint8_t, 512> log{};
    std::array<char, 32> model{};
    ASSERT_EQ(readNVMeSMARTLog(log.data(), 512, model.data(), 32, sources), 0);
    EXPECT_EQ(asked, (std::vector{fixture.dev() / "nvme0", fixture.dev() / "nvme1"}));
    EXPECT_STREQ(model.data(), "Second");
    EXPECT_EQ(log[0], 0); // cleared before each attempt
}

TEST(NVMeSmartReader, IoctlRefusesWhatIsNotAnNVMeController) {
    testing::TempDir dir;
    std::array<std::uint8_t, 512> page{};
    EXPECT_FALSE(readHealthLogByIoctl(dir.file("nvme0", 10), page));
    EXPECT_FALSE(readHealthLogByIoctl(dir / "missing", page));
    EXPECT_FALSE(readHealthLogByIoctl("/dev/null", page)); // a character device that knows no NVMe commands
}

} // namespace
} // namespace sorvane
