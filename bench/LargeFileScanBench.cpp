// The large-file scan against `find ROOT -type f -size +N` on a generated home of 300,000 files, of which
// 300 are large. Run it when the machine is quiet, and again under `taskset -c 0` for one processor. With
// SORVANE_BENCH_TREE set to a folder the tree is written there once and kept for later runs.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/Subprocess.hpp"
#include "scanning/LargeFileScanner.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/WriteFile.hpp"

namespace {

namespace fs = std::filesystem;
using sorvane::testing::TempDir;

constexpr int kFiles = 300'000;
constexpr int kLargeEvery = 1'000;
constexpr std::int64_t kMinimum = 1'000'000;

// Twelve uneven top folders, each a tree six levels deep with 25 files per folder; one file in a
// thousand is large (1.5 MB of data), the others hold at most 3,000 bytes.
struct Home {
    TempDir tmp;
    std::string root;

    Home()
        : root(std::getenv("SORVANE_BENCH_TREE") ? std::string(std::getenv("SORVANE_BENCH_TREE")) + "/home"
                                                 : tmp / "home") {
        if (fs::exists(root + "/complete")) return;
        fs::remove_all(root);
        int made = 0;
        for (int top = 0; top < 12; ++top) {
            const int share = top == 0 ? kFiles / 2 : kFiles / 22;
            int inTop = 0;
            for (int folder = 0; inTop < share && made < kFiles; ++folder) {
                std::string path = root + "/top" + std::to_string(top);
                for (int level = 0, n = folder; level < 6; ++level, n /= 4)
                    path += "/d" + std::to_string(n % 4);
                path += "/leaf" + std::to_string(folder);
                fs::create_directories(path);
                for (int file = 0; file < 25 && inTop < share && made < kFiles; ++file, ++inTop, ++made) {
                    const bool large = made % kLargeEvery == 0;
                    sorvane::testing::writeFillerFile(path + "/f" + std::to_string(file),
                                                      large ? 1'500'000 : 1 + made % 3000);
                }
            }
        }
        std::ofstream(root + "/complete") << "";
    }
};

const Home& home() {
    static const Home built;
    return built;
}

void BM_LargeFileScanner(benchmark::State& state) {
    const sorvane::LargeFileScanner scanner{home().root, sorvane::ByteCount{kMinimum}};
    auto files = scanner.scan({}); // warms the cache
    for (auto _ : state) {
        files = scanner.scan({});
        benchmark::DoNotOptimize(files);
    }
    state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_LargeFileScanner)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_Find(benchmark::State& state) {
    const std::vector<std::string> arguments{home().root, "-type", "f", "-size",
                                             "+" + std::to_string(kMinimum) + "c"};
    std::size_t lines = 0;
    const auto run = [&] {
        const auto result = sorvane::runSubprocess("/usr/bin/find", arguments);
        if (!result || result->exitCode != 0) state.SkipWithError("find failed");
        lines = result
                    ? static_cast<std::size_t>(std::count(result->output.begin(), result->output.end(), '\n'))
                    : 0;
    };
    run();
    for (auto _ : state) run();
    state.counters["files"] = static_cast<double>(lines);
}
BENCHMARK(BM_Find)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace
