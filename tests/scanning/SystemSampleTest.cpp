/*
 * Checks how processor and network counters read from proc and sysfs trees become a load and byte
 * rates. Text is parsed into busy and idle ticks for each processor and into received and sent
 * totals, a capture joins both with a date, and the rates come from the difference between two
 * captures. Except for the last test, which reads the running machine, the input is written by
 * hand so that each expected number can be worked out.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

#include "scanning/SystemMonitor.hpp"
#include "scanning/SystemRates.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Clock = std::chrono::system_clock;
using Ticks = SystemSample::Ticks;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::TempDir;

// A fixed moment, so whole samples can be compared by value, their date included.
const Clock::time_point t0 = Clock::time_point{} + seconds{1'700'000'000};

TEST(SystemMonitor, ParsesProcessorLines) {
    const char* stat = "cpu  400 40 200 9000 100 10 20 5 0 0\n"
                       "cpu0 100 10 50 4000 60 5 10 3 7 0\n"
                       "cpu1 300 30 150 5000 40 5 10 2 0 0\n"
                       "cpu2 1 2 3 4\n"      // an old kernel's four fields
                       "cpu3 1 2\n"          // too short to be a processor
                       "cpufreq 1 2 3 4 5\n" // not a processor line
                       "intr 12345 0 0\n"
                       "ctxt 999\n";
    // Each pair is busy ticks, then idle ticks. For cpu0, 100 + 10 + 50 + 5 + 10 gives 175 busy
    // and 4000 + 60 gives 4060 idle; the later fields 3 and 7 are in neither sum. The first line,
    // the total of all processors, gives no entry of its own.
    const std::vector<Ticks> expected{
        {100 + 10 + 50 + 5 + 10, 4000 + 60}, {300 + 30 + 150 + 5 + 10, 5000 + 40}, {6, 4}};
    EXPECT_EQ(SystemMonitor::parseCpuTicks(stat), expected);
    EXPECT_TRUE(SystemMonitor::parseCpuTicks("").empty());
}

TEST(SystemMonitor, CountsOnlyInterfacesBackedByADevice) {
    TempDir sys;
    const auto interface = [&](const std::string& name, const std::string& rx, const std::string& tx,
                               bool device) {
        sys.write("class/net/" + name + "/statistics/rx_bytes", rx);
        sys.write("class/net/" + name + "/statistics/tx_bytes", tx);
        // The link's target does not exist in this tree, so the entry has to count by being there,
        // without the link being followed.
        if (device)
            std::filesystem::create_directory_symlink("../../devices/pci0/" + name,
                                                      sys.path() / "class/net" / name / "device");
    };
    interface("eno1", "1000\n", "200\n", true);
    interface("wlp2s0", "5000000000\n", "300\n", true); // beyond 32 bits
    interface("lo", "777777\n", "777777\n", false);
    interface("docker0", "888\n", "888\n", false);
    interface("usb0", "garbage\n", "10\n", true); // unreadable counters: left out
    // Received is 1000 + 5000000000 and sent is 200 + 300. The readable 10 of usb0 is missing from
    // the sent total: one bad counter drops the whole interface.
    EXPECT_EQ(SystemMonitor::networkCounters(sys.path()),
              (SystemMonitor::NetworkCounters{5'000'001'000, 500}));

    EXPECT_EQ(SystemMonitor::networkCounters(TempDir().path()), SystemMonitor::NetworkCounters{});
}

TEST(SystemSample, CapturesFixtureTrees) {
    TempDir proc;
    TempDir sys;
    proc.write("stat", "cpu  5 0 5 10\ncpu0 5 0 5 10\n");
    sys.write("class/net/eth0/statistics/rx_bytes", "42");
    sys.write("class/net/eth0/statistics/tx_bytes", "24");
    // A plain folder marks the device here, where the test above uses a link.
    sys.dir("class/net/eth0/device");
    EXPECT_EQ(SystemSample::capture(t0, proc.path(), sys.path()), (SystemSample{{{10, 10}}, 42, 24, t0}));

    // Nothing readable: an empty tick list and zero counters.
    EXPECT_EQ(SystemSample::capture(t0, TempDir().path(), TempDir().path()), (SystemSample{{}, 0, 0, t0}));
}

TEST(SystemRates, BetweenTwoSamples) {
    struct Case {
        const char* name;
        SystemSample previous, current;
        SystemRates expected;
    };
    // Load is the busy gain over the whole gain, summed over processors: (30 + 50) / (80 + 120) is
    // 0.4 in the second case. A processor whose busy or idle count falls, or that is in one sample
    // only, is left out of both sums. A byte counter that falls gives a rate of 0 without touching
    // the other one. Intervals that are too short or negative count as one millisecond, so 5 bytes
    // become 5000 a second.
    const std::vector<Case> cases{
        {"identical counters",
         {{{10, 10}}, 100, 100, t0},
         {{{10, 10}}, 100, 100, t0 + seconds{3}},
         {0, 0, 0}},
        {"load and rates",
         {{{100, 100}, {0, 0}}, 1000, 500, t0},
         {{{130, 170}, {50, 50}}, 4000, 1100, t0 + seconds{2}},
         {80.0 / 200.0, 1500, 300}},
        {"one processor stepped back",
         {{{100, 100}, {500, 500}}, 0, 0, t0},
         {{{150, 150}, {400, 600}}, 0, 0, t0 + seconds{1}},
         {0.5, 0, 0}},
        {"idle stepped back", {{{100, 100}}, 0, 0, t0}, {{{200, 99}}, 0, 0, t0 + seconds{1}}, {0, 0, 0}},
        {"a processor appeared",
         {{{0, 0}}, 0, 0, t0},
         {{{30, 10}, {1000, 0}}, 0, 0, t0 + seconds{1}},
         {0.75, 0, 0}},
        {"received counter reset, sent still counts",
         {{}, 5'000'000'000, 100, t0},
         {{}, 10, 400, t0 + seconds{3}},
         {0, 0, 100}},
        {"under a millisecond apart",
         {{}, 0, 0, t0},
         {{}, 5, 1, t0 + std::chrono::microseconds{10}},
         {0, 5000, 1000}},
        {"clock stepped back", {{}, 0, 0, t0}, {{}, 5, 1, t0 - seconds{60}}, {0, 5000, 1000}},
        {"no processors read", {{{1, 1}}, 0, 0, t0}, {{}, 0, 0, t0 + seconds{1}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const SystemRates rates(c.previous, c.current);
        EXPECT_DOUBLE_EQ(rates.cpu, c.expected.cpu) << c.name;
        EXPECT_DOUBLE_EQ(rates.bytesInPerSecond, c.expected.bytesInPerSecond) << c.name;
        EXPECT_DOUBLE_EQ(rates.bytesOutPerSecond, c.expected.bytesOutPerSecond) << c.name;
    }
}

TEST(SystemSample, RealProcSmoke) {
    const auto first = SystemSample::capture(Clock::now());
    EXPECT_FALSE(first.cpuTicks.empty());
    // The date is set 50 ms ahead instead of waiting, so the rates have a proper interval to
    // divide by.
    const auto second = SystemSample::capture(first.date + milliseconds{50});
    const SystemRates rates(first, second);
    EXPECT_GE(rates.cpu, 0.0);
    EXPECT_LE(rates.cpu, 1.0);
    EXPECT_GE(rates.bytesInPerSecond, 0.0);
}

} // namespace
} // namespace sorvane
