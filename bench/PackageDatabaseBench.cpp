/*
 * Times one inspection of a file against a package list folder of 1,001 lists. The lists and the
 * inspected file are written before the timed loop.
 */
#include <benchmark/benchmark.h>
#include <string>

#include "scanning/CodeSignatureInspector.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// A database the size of a desktop installation: 1,000 packages listing 150 paths each.
void BM_FirstInspectionReadsTheDatabase(benchmark::State& state) {
    sorvane::testing::TempDir tmp;
    for (int package = 0; package < 1000; ++package) {
        std::string list = "/.\n";
        for (int file = 0; file < 150; ++file)
            list += "/usr/share/package" + std::to_string(package) + "/file" + std::to_string(file) + "\n";
        tmp.write("info/package" + std::to_string(package) + ".list", list);
    }
    tmp.write("info/tool.list", "/.\n/usr/bin/tool\n");
    tmp.write("info/tool.md5sums", "900150983cd24fb0d6963f7d28e17f72  usr/bin/tool\n");
    const std::string tool = tmp.write("usr/bin/tool", "abc");
    for (auto _ : state) {
        // The inspector is built inside the loop, so no iteration can reuse what an earlier one
        // held in its members.
        const sorvane::CodeSignatureInspector inspector({tmp / "info", tmp.path(), 0});
        benchmark::DoNotOptimize(inspector.inspect(tool));
    }
    // 1,000 packages × 150 paths, plus the tool's own path; the "/." lines are left out.
    state.SetItemsProcessed(state.iterations() * 150'001);
}
BENCHMARK(BM_FirstInspectionReadsTheDatabase)->Unit(benchmark::kMillisecond);

} // namespace
