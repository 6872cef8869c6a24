/*
 * Times reading a log of about 5 MB, building a report from entries already in memory, and the two
 * together. The three benchmarks share one generated log and score list, fetched before their
 * timed loops so that writing them is not measured. The data and the reports both count from the
 * fixed kNow, so a period covers the same entries whatever the day of the run.
 */
#include <benchmark/benchmark.h>
#include <string>

#include "cleanup/ActivityReport.hpp"
#include "core/IcuCalendar.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using namespace std::chrono;
using sorvane::ActivityLog;
using sorvane::ActivityReport;
using sorvane::ScoreHistory;

const sorvane::TimePoint kNow = sorvane::parseIsoDate("2025-04-10T10:00:00Z").value();

// A log just under the rotation size: about 5 MB of clean-ups spread over the last two years.
struct FullLog {
    // Must stay above the log, which is built from this folder's path: members are initialised in
    // the order they are declared.
    sorvane::testing::TempDir folder;
    ActivityLog log{folder.path(), 5'000'000};
    std::vector<ScoreHistory::Point> scores;

    FullLog() {
        static constexpr const char* kinds[] = {"junk",    "large-files", "uninstall",
                                                "startup", "privacy",     "photos"};
        std::string content;
        for (int i = 0; content.size() < 5'000'000; ++i) {
            // Entries step back 30 minutes each, 48 a day, so 30 days hold about 1,440 of them.
            // Entry 8 lies 240 minutes before kNow and, as 8 % 6 is 2, is an uninstall with the
            // detail "Some Application 8".
            ActivityLog::Entry entry{kNow - minutes(i * 30),
                                     kinds[i % 6],
                                     i % 40,
                                     std::int64_t{i} * 4096,
                                     i % 3,
                                     i % 17 == 0,
                                     std::nullopt};
            if (entry.kind == "uninstall")
                entry.detail = "Some Application " + std::to_string(i);
            const auto line = ActivityLog::encodeLine(entry);
            if (!line)
                break;
            content += *line + "\n";
        }
        folder.write("activity.log", content);
        // One score a day, newest first, going back 499 days; the values climb from 0 to 100 and
        // start over.
        for (int i = 0; i < 500; ++i)
            scores.push_back({kNow - hours(i * 24), i % 101});
    }
};

FullLog& fullLog() {
    static FullLog log;
    return log;
}

void BM_ReadFullLog(benchmark::State& state) {
    auto& full = fullLog();
    for (auto _ : state)
        benchmark::DoNotOptimize(full.log.entries());
    state.SetBytesProcessed(state.iterations() * 5'000'000);
}
BENCHMARK(BM_ReadFullLog)->Unit(benchmark::kMillisecond);

void BM_BuildReport(benchmark::State& state) {
    auto& full = fullLog();
    const auto entries = full.log.entries();
    // A named zone keeps day boundaries the same on every machine.
    const auto calendar = sorvane::IcuCalendar::inZone("Europe/Berlin").value();
    const auto period =
        state.range(0) == 0 ? ActivityReport::Period::last30Days : ActivityReport::Period::allTime;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ActivityReport::build(entries, full.scores, period, kNow, calendar, 5));
    }
    // Counts the whole log for both periods, so the 30-day rate includes the entries that fall
    // outside it.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(entries.size()));
}
BENCHMARK(BM_BuildReport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the report screen does on every change: read the log and the scores, then build.
void BM_ReadAndBuild(benchmark::State& state) {
    auto& full = fullLog();
    const auto calendar = sorvane::IcuCalendar::current();
    for (auto _ : state) {
        const auto entries = full.log.entries();
        benchmark::DoNotOptimize(
            ActivityReport::build(entries, full.scores, ActivityReport::Period::allTime, kNow, calendar, 5));
    }
}
BENCHMARK(BM_ReadAndBuild)->Unit(benchmark::kMillisecond);

} // namespace
