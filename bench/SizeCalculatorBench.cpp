/*
 * Times the allocated-size walk over a generated tree, which is written once before the loop so
 * that only the walk is measured.
 */
#include <benchmark/benchmark.h>
#include <string>

#include "core/SizeCalculator.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// A tree of 10,000 small files in 100 folders.
void BM_AllocatedSizeOfTree(benchmark::State& state) {
    sorvane::testing::TempDir tmp;
    for (int folder = 0; folder < 100; ++folder) {
        for (int file = 0; file < 100; ++file) {
            tmp.file("tree/" + std::to_string(folder) + "/" + std::to_string(file), 100);
        }
    }
    const std::string root = tmp / "tree";
    for (auto _ : state) benchmark::DoNotOptimize(sorvane::SizeCalculator::allocatedSize(root));
    // 100 × 100 files plus their 100 folders; the root itself is not counted.
    state.SetItemsProcessed(state.iterations() * 10'100);
}
BENCHMARK(BM_AllocatedSizeOfTree)->Unit(benchmark::kMillisecond);

} // namespace
