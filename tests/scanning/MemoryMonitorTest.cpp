/*
 * Checks how memory figures are read from the text of /proc files and turned into what is
 * displayed. Text becomes `MemoryCounters`, these become a `MemorySnapshot`, and `MemoryMonitor`
 * does both for a given proc folder and adds the pressure. Most tests pass strings or a `TempDir`
 * posing as /proc, so their results do not depend on the machine; the last one reads the real
 * folder. Across the cases, used and free memory must add up to the total, no figure may be
 * negative, and unreadable input must give a defined result.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "scanning/MemoryMonitor.hpp"
#include "tests/support/TempDir.hpp"

namespace sorvane {
namespace {

using Pressure = MemorySnapshot::Pressure;
using testing::TempDir;

// The "kB" in meminfo means 1024 bytes, so expected values are written in the file's numbers times
// this.
constexpr std::int64_t KiB = 1024;

constexpr const char* kMeminfo = "MemTotal:       16000000 kB\n"
                                 "MemFree:         1234567 kB\n"
                                 "MemAvailable:    8000000 kB\n"
                                 "Buffers:          100000 kB\n"
                                 "Cached:          3000000 kB\n"
                                 "AnonPages:       5000000 kB\n"
                                 "Shmem:            250000 kB\n"
                                 "SReclaimable:     300000 kB\n"
                                 "SUnreclaim:       200000 kB\n"
                                 "KernelStack:       20000 kB\n"
                                 "PageTables:        60000 kB\n"
                                 "Unevictable:        1000 kB\n"
                                 "Zswap:            400000 kB\n"
                                 "Zswapped:        1200000 kB\n"
                                 "HugePages_Total:       0\n"
                                 "Hugepagesize:       2048 kB\n";

TEST(MemorySnapshot, FormulasOverMeminfo) {
    const auto counters = MemoryCounters::fromMeminfo(kMeminfo);
    ASSERT_TRUE(counters);
    // Several lines are summed into one counter. Wired is SUnreclaim + KernelStack + PageTables +
    // Unevictable: 200'000 + 20'000 + 60'000 + 1'000 = 281'000. Cached is Buffers + Cached +
    // SReclaimable: 100'000 + 3'000'000 + 300'000 = 3'400'000. Compressed is Zswap, the space
    // taken in memory, not Zswapped. The third counter has no source line and stays 0.
    EXPECT_EQ(*counters, (MemoryCounters{ByteCount{16'000'000 * KiB}, ByteCount{5'000'000 * KiB}, ByteCount{},
                                         ByteCount{281'000 * KiB}, ByteCount{400'000 * KiB},
                                         ByteCount{3'400'000 * KiB}, ByteCount{8'000'000 * KiB}}));

    // Applications get the rest of the used memory: 16'000'000 − 8'000'000 − 281'000 − 400'000 =
    // 7'319'000. With MemAvailable present, AnonPages (5'000'000) does not decide this figure.
    const auto snapshot = MemorySnapshot::fromCounters(*counters, Pressure::warning);
    // Used is what is not available (8 GB), of which 281 MB wired and 400 MB compressed; the page cache is
    // part of the available memory.
    EXPECT_EQ(snapshot,
              (MemorySnapshot{ByteCount{16'000'000 * KiB}, ByteCount{7'319'000 * KiB},
                              ByteCount{281'000 * KiB}, ByteCount{400'000 * KiB}, ByteCount{3'400'000 * KiB},
                              ByteCount{8'000'000 * KiB}, Pressure::warning}));
    EXPECT_EQ(snapshot.used() + snapshot.free, snapshot.total);
}

// A desktop that has read many files: most of its memory holds the page cache, which the kernel hands
// back on demand. Used memory and its share follow MemAvailable, however large the cache.
TEST(MemorySnapshot, LargePageCacheCountsAsAvailable) {
    const std::string machine = "MemTotal:       24000000 kB\n"
                                "MemFree:         1200000 kB\n"
                                "MemAvailable:   18900000 kB\n"
                                "Buffers:          400000 kB\n"
                                "Cached:         17000000 kB\n"
                                "AnonPages:       4200000 kB\n"
                                "Shmem:            300000 kB\n"
                                "SReclaimable:     600000 kB\n"
                                "SUnreclaim:       150000 kB\n"
                                "KernelStack:       20000 kB\n"
                                "PageTables:        60000 kB\n"
                                "Unevictable:       10000 kB\n";
    struct Case {
        const char* name;
        std::string meminfo;
        std::int64_t usedKiB;
        std::int64_t cachedKiB;
        int percent;
    };
    // Idle desktop: 24'000'000 − 18'900'000 = 5'100'000 used, or 21.25 %. Old kernel: used is
    // built up from AnonPages and SUnreclaim, 4'200'000 + 150'000 = 4'350'000, or 18.1 %. In the
    // last case 7 of 8 million are used, 87.5 %, and the cache of 3'000'000 is cut to the
    // 1'000'000 available.
    const std::vector<Case> cases{
        {"idle desktop", machine, 5'100'000, 18'000'000, 21},
        // Without MemAvailable (before 3.14) the cache still counts as available.
        {"old kernel", "MemTotal: 24000000 kB\nCached: 17000000 kB\nAnonPages: 4200000 kB\n"
                       "SUnreclaim: 150000 kB\n",
         4'350'000, 17'000'000, 18},
        // A cache larger than what is available is shown only up to the available memory.
        {"cache beyond available", "MemTotal: 8000000 kB\nMemAvailable: 1000000 kB\nCached: 3000000 kB\n",
         7'000'000, 1'000'000, 88},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so nothing from the previous one can be read.
        TempDir proc;
        proc.write("meminfo", c.meminfo);
        const MemorySnapshot snapshot = MemoryMonitor::snapshot(proc.path());
        EXPECT_EQ(snapshot.used(), ByteCount{c.usedKiB * KiB}) << c.name;
        EXPECT_EQ(snapshot.used() + snapshot.free, snapshot.total) << c.name;
        EXPECT_EQ(snapshot.cached, ByteCount{c.cachedKiB * KiB}) << c.name;
        const double share = static_cast<double>(snapshot.used().bytes) / static_cast<double>(snapshot.total.bytes);
        // `lround` rounds halves away from zero, which turns 87.5 into 88.
        EXPECT_EQ(static_cast<int>(std::lround(share * 100)), c.percent) << c.name;
    }
}

// A few pages more or less show nothing on any screen; a thousandth of the total, a pressure or a total
// that changed does.
TEST(MemorySnapshot, ChangesTooSmallToShow) {
    // A thousandth of this total is 16'000 bytes, the limit the cases below test from both sides.
    const MemorySnapshot shown{ByteCount{16'000'000}, ByteCount{4'000'000}, ByteCount{1'000'000},
                               ByteCount{0},          ByteCount{3'000'000}, ByteCount{11'000'000},
                               Pressure::normal};
    // Changes a copy, so each case differs from `shown` by its own change alone.
    const auto with = [&](auto change) {
        MemorySnapshot next = shown;
        change(next);
        return next;
    };
    EXPECT_TRUE(shown.looksLike(shown));
    EXPECT_TRUE(shown.looksLike(with([](auto& m) {
        // Moving bytes from free to applications keeps the sum equal to the total. One byte under
        // the limit looks the same; exactly the limit, in the next case, does not.
        m.apps.bytes += 15'999;
        m.free.bytes -= 15'999;
    })));
    EXPECT_FALSE(shown.looksLike(with([](auto& m) {
        m.apps.bytes += 16'000;
        m.free.bytes -= 16'000;
    })));
    EXPECT_FALSE(shown.looksLike(with([](auto& m) { m.cached.bytes -= 16'000; })));
    EXPECT_FALSE(shown.looksLike(with([](auto& m) { m.pressure = Pressure::warning; })));
    // The total has no tolerance: a single byte counts as a change.
    EXPECT_FALSE(shown.looksLike(with([](auto& m) { m.total.bytes += 1; })));
}

TEST(MemorySnapshot, NeverNegative) {
    // Without an available figure, free memory is what the others leave: applications 100 − 300,
    // raised to 0, then 1000 − 400 − 200 = 400.
    MemoryCounters counters{ByteCount{1000}, ByteCount{100}, ByteCount{300}, ByteCount{400},
                            ByteCount{200},  ByteCount{300}, std::nullopt};
    auto snapshot = MemorySnapshot::fromCounters(counters, Pressure::normal);
    EXPECT_EQ(snapshot.apps, ByteCount::zero); // purgeable above internal
    EXPECT_EQ(snapshot.free, ByteCount{400});
    EXPECT_EQ(snapshot.cached, ByteCount{400}); // never more than the available memory

    // Wired and compressed above what MemAvailable leaves: nothing is free, nothing negative.
    counters = {ByteCount{1000}, ByteCount{0}, ByteCount{0}, ByteCount{800}, ByteCount{400}, ByteCount{300},
                ByteCount{100}};
    // MemAvailable leaves 900 for used memory, but wired and compressed alone take 1200.
    // Applications would be −300 and free −200; both are held at 0. The 100 reported as available
    // is not shown as free, and the cache, bounded by free, drops to 0 as well.
    snapshot = MemorySnapshot::fromCounters(counters, Pressure::normal);
    EXPECT_EQ(snapshot.apps, ByteCount::zero);
    EXPECT_EQ(snapshot.free, ByteCount::zero);
    EXPECT_EQ(snapshot.cached, ByteCount::zero);

    // A total that is missing or not a number makes the whole text unusable, since every other
    // figure is judged against it.
    EXPECT_FALSE(MemoryCounters::fromMeminfo(""));
    EXPECT_FALSE(MemoryCounters::fromMeminfo("MemFree: 10 kB\n"));
    EXPECT_FALSE(MemoryCounters::fromMeminfo("MemTotal: lots kB\n"));
    const auto sparse = MemoryCounters::fromMeminfo("MemTotal: 10 kB\nnonsense\nZswap: x kB\n");
    ASSERT_TRUE(sparse); // older kernels lack lines; they count as 0
    // With no other counters nothing is used, so the whole total is free.
    EXPECT_EQ(MemorySnapshot::fromCounters(*sparse, Pressure::normal).free, ByteCount{10 * KiB});
    // A missing MemAvailable stays empty instead of becoming 0. A zero would read as "nothing
    // available" and keep the formula for old kernels from being used.
    EXPECT_FALSE(sparse->available);
}

TEST(MemoryMonitor, PressureFromStallsAndAvailability) {
    // Builds both lines of a pressure file. `std::to_string` writes six decimals, such as
    // "9.990000", so the parser meets more digits than the kernel's two.
    const auto psi = [](double some, double full) {
        return "some avg10=" + std::to_string(some) + " avg60=1.00 avg300=0.50 total=123456\n" +
               "full avg10=" + std::to_string(full) + " avg60=0.00 avg300=0.00 total=6543\n";
    };
    struct Case {
        std::string text;
        std::optional<Pressure> expected;
    };
    // Both limits are 10 and inclusive: "some" from there on is a warning, "full" is critical. A
    // "some" of 80 with a "full" of 9.99 therefore stays a warning. A missing "full" line is
    // accepted, but without a readable "some" there is no answer, even if "full" is high.
    // "something" must not pass for "some".
    const std::vector<Case> cases{
        {psi(0, 0), Pressure::normal},
        {psi(9.99, 9.99), Pressure::normal},
        {psi(10, 0), Pressure::warning},
        {psi(80, 9.99), Pressure::warning},
        {psi(40, 10), Pressure::critical},
        {"some avg10=12.50 avg60=0.00 avg300=0.00 total=1\n", Pressure::warning}, // no "full" line
        {"", std::nullopt},
        {"full avg10=50.00 avg60=0.00 avg300=0.00 total=1\n", std::nullopt},
        {"some avg10=abc avg60=0.00\n", std::nullopt},
        {"something avg10=50.00\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoryMonitor::pressureFromStalls(c.text), c.expected) << c.text;

    // With a total of 1000 the limits fall on whole numbers: below 5 % is critical, from 5 % to
    // below 15 % a warning, from 15 % on normal.
    const ByteCount total{1000};
    EXPECT_EQ(MemoryMonitor::pressureFromAvailable(ByteCount{49}, total), Pressure::critical);
    EXPECT_EQ(MemoryMonitor::pressureFromAvailable(ByteCount{50}, total), Pressure::warning);
    EXPECT_EQ(MemoryMonitor::pressureFromAvailable(ByteCount{149}, total), Pressure::warning);
    EXPECT_EQ(MemoryMonitor::pressureFromAvailable(ByteCount{150}, total), Pressure::normal);
    // An unknown availability must not raise an alarm, and neither must a total of 0, for which no
    // share can be worked out.
    EXPECT_EQ(MemoryMonitor::pressureFromAvailable(std::nullopt, total), Pressure::normal);
    EXPECT_EQ(MemoryMonitor::pressureFromAvailable(ByteCount{0}, ByteCount{0}), Pressure::normal);
}

TEST(MemoryMonitor, ReadsAFixtureProcTree) {
    TempDir proc;
    proc.write("meminfo", kMeminfo);
    // No stall information: 8 of 16 GB available is normal.
    EXPECT_EQ(MemoryMonitor::pressure(proc.path()), Pressure::normal);
    EXPECT_EQ(MemoryMonitor::snapshot(proc.path()).free, ByteCount{8'000'000 * KiB});

    proc.write("pressure/memory", "some avg10=20.00 avg60=5.00 avg300=1.00 total=99\n"
                                  "full avg10=12.00 avg60=3.00 avg300=0.50 total=50\n");
    // Half of the memory is still available, which alone would be normal. The stall figures take
    // precedence, and a "full" of 12 is critical.
    EXPECT_EQ(MemoryMonitor::pressure(proc.path()), Pressure::critical);
    EXPECT_EQ(MemoryMonitor::snapshot(proc.path()).pressure, Pressure::critical);

    // Stall information that cannot be read falls back to availability.
    proc.write("pressure/memory", "");
    // 100 of 1000 is 10 %, between the two availability limits. The warning can only come from
    // here, because the pressure file is now empty.
    proc.write("meminfo", "MemTotal: 1000 kB\nMemAvailable: 100 kB\n");
    EXPECT_EQ(MemoryMonitor::pressure(proc.path()), Pressure::warning);
}

TEST(MemoryMonitor, UnreadableStatisticsCountAllMemoryAsFree) {
    TempDir proc;
    // Written without a meminfo file. These stalls would be critical by themselves, so the normal
    // pressure below proves that they were not used.
    proc.write("pressure/memory",
               "some avg10=90.00 avg60=0 avg300=0 total=1\nfull avg10=90.00 avg60=0 avg300=0 total=1\n");
    const auto snapshot = MemoryMonitor::snapshot(proc.path());
    // The total must then come from the system's page count times the page size, as no file
    // supplies it.
    const ByteCount physical{static_cast<std::int64_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE)};
    EXPECT_EQ(snapshot, MemorySnapshot::unreadable(physical));
    EXPECT_EQ(snapshot.free, physical);
    EXPECT_EQ(snapshot.pressure, Pressure::normal); // not asked when the statistics fail
    // The temporary folder exists until the end of this statement, long enough for the call. An
    // empty tree offers neither source of pressure and counts as normal.
    EXPECT_EQ(MemoryMonitor::pressure(TempDir().path()), Pressure::normal);
}

TEST(MemoryMonitor, FootprintFromSmapsRollup) {
    const std::string rollup = "55d5a0c00000-7ffd1e5f6000 ---p 00000000 00:00 0      [rollup]\n"
                               "Rss:              9000 kB\nPss:              7000 kB\nPss_Anon:         4000 kB\n"
                               "Shared_Clean:     2000 kB\nSwap:                0 kB\n";
    // The footprint is the Pss line, in which shared pages are divided among the processes using
    // them, so sums over several processes do not count them twice. It must be told apart from
    // Pss_Anon, which starts with the same letters.
    EXPECT_EQ(MemoryMonitor::footprintFromSmapsRollup(rollup), ByteCount{7000 * KiB});
    // Without a Pss line the result is empty, not 0, so a caller can tell an unreadable process
    // from one using nothing.
    EXPECT_EQ(MemoryMonitor::footprintFromSmapsRollup("Rss: 10 kB\n"), std::nullopt);
    EXPECT_EQ(MemoryMonitor::footprintFromSmapsRollup(""), std::nullopt);
}

TEST(MemoryMonitor, TopProcessesSumMembersLargestFirstStableAndReadableOnly) {
    TempDir proc;
    // A tab follows "Pss:" here, so the parser must accept other white space than the usual run of
    // blanks.
    const auto rollup = [&](int pid, int pssKiB) {
        proc.write(std::to_string(pid) + "/smaps_rollup", "Rss: 1 kB\nPss:\t" + std::to_string(pssKiB) + " kB\n");
    };
    rollup(101, 500);
    rollup(102, 600);
    rollup(112, 300); // a child of 102; 113 has ended, so adds nothing
    rollup(103, 500);
    proc.write("104/smaps_rollup", "");
    // 105 ended between listing and reading.

    const std::vector<MemoryMonitor::Process> input{
        {101, "Alpha", "org.example.alpha", {}},  {102, "Beta", std::nullopt, {102, 112, 113}},
        {103, "Gamma", "org.example.gamma", {}}, {104, "Kernel", std::nullopt, {}},
        {105, "Gone", std::nullopt, {105}},      {-1, "Bogus", std::nullopt, {}},
    };
    // With members listed, their readable footprints are added: 600 + 300 = 900 for Beta, where
    // the ended 113 does no harm. An empty member list means the process itself. Kernel, Gone and
    // the negative pid have nothing readable and are dropped, not shown with 0.
    const auto top = MemoryMonitor::topProcesses(input, proc.path());
    // Alpha and Gamma both have 500, so they keep the order of the input; an unstable sort could
    // swap them between two readings.
    const std::vector<ProcessMemory> expected{
        {102, "Beta", std::nullopt, ByteCount{900 * KiB}},
        {101, "Alpha", "org.example.alpha", ByteCount{500 * KiB}},
        {103, "Gamma", "org.example.gamma", ByteCount{500 * KiB}},
    };
    EXPECT_EQ(top, expected);
    EXPECT_TRUE(MemoryMonitor::topProcesses({}, proc.path()).empty());
}

TEST(MemoryMonitor, RealProcSmoke) {
    // Real figures change constantly, so only relations that hold on any running system are
    // checked.
    const auto snapshot = MemoryMonitor::snapshot();
    EXPECT_GT(snapshot.total, ByteCount::zero);
    EXPECT_GT(snapshot.apps, ByteCount::zero);
    EXPECT_GE(snapshot.free, ByteCount::zero);
    EXPECT_LE(snapshot.free, snapshot.total);

    // The test asks about its own process, which is sure to be running while its entry is read.
    const auto self =
        MemoryMonitor::topProcesses({{static_cast<std::int32_t>(::getpid()), "tests", std::nullopt, {}}});
    ASSERT_EQ(self.size(), 1U);
    EXPECT_GT(self.front().footprint, ByteCount::zero);
}

} // namespace
} // namespace sorvane
