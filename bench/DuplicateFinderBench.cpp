// The duplicate finder on a generated tree, against jdupes and rmlint on the same tree when they are
// installed. Run it under `taskset -c 0,1` for the two-core comparison. The tree takes minutes to write:
// with SORVANE_BENCH_TREE set to a folder, it is written there once and kept for later runs.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTrees.hpp"
#include "core/Subprocess.hpp"
#include "scanning/DuplicateFinder.hpp"
#include "tests/support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using sorvane::testing::TempDir;

// The generated tree (see BenchTrees.hpp), kept between runs when SORVANE_BENCH_TREE names a folder.
struct Tree {
    TempDir dir;
    std::string root;

    Tree()
        : root(std::getenv("SORVANE_BENCH_TREE") ? std::string(std::getenv("SORVANE_BENCH_TREE")) + "/tree"
                                                 : dir / "tree") {
        sorvane::bench::writeDuplicateTree(root);
    }
};

const Tree& tree() {
    static const Tree built;
    return built;
}

void BM_DuplicateFinder(benchmark::State& state) {
    sorvane::DuplicateFinder finder{{tree().root},
                                    sorvane::ByteCount{sorvane::bench::duplicates::kMinimumSize}};
    finder.concurrency = static_cast<int>(state.range(0));
    auto groups = finder.scan({}, {}); // warms the cache
    if (groups.size() != sorvane::bench::duplicates::kDuplicatePairs)
        state.SkipWithError("wrong number of groups");
    for (auto _ : state) {
        groups = finder.scan({}, {});
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = static_cast<double>(groups.size());
}
BENCHMARK(BM_DuplicateFinder)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void runTool(benchmark::State& state, const std::string& tool, const std::vector<std::string>& arguments) {
    if (!fs::exists(tool)) {
        state.SkipWithError((tool + " is not installed").c_str());
        return;
    }
    const auto run = [&] {
        const auto result = sorvane::runSubprocess(tool, arguments);
        if (!result || result->exitCode != 0) state.SkipWithError((tool + " failed").c_str());
    };
    run();
    for (auto _ : state) run();
}

void BM_Jdupes(benchmark::State& state) {
    runTool(state, "/usr/bin/jdupes", {"-r", "-X", "size+=:1000000", tree().root});
}
BENCHMARK(BM_Jdupes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Rmlint(benchmark::State& state) {
    runTool(state, "/usr/bin/rmlint", {"--size", "1M-1000G", "-o", "fdupes:/dev/null", tree().root});
}
BENCHMARK(BM_Rmlint)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
