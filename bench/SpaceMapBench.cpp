// The space map's listing against `du -s` per entry and against gdu and ncdu, on a generated tree and on
// a real system folder; and the space map's first opening of the generated tree against its reopening
// after one folder went to the Trash, which walks only what changed. Run when the machine is quiet; the
// figures are wall-clock times with warm caches.
//
//   SORVANE_BENCH_FILES   files in the generated tree (default 300000)
//   SORVANE_BENCH_FOLDER  the real folder (default /usr)
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/BenchTrees.hpp"
#include "core/SizeCalculator.hpp"
#include "core/Subprocess.hpp"
#include "scanning/SpaceMap.hpp"
#include "scanning/SpaceMapTotals.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using sorvane::testing::TempDir;

std::size_t fileCount() {
    const char* text = std::getenv("SORVANE_BENCH_FILES");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 300'000;
}

struct GeneratedTree {
    TempDir tmp;
    std::string root;

    GeneratedTree() : root(tmp / "tree") { sorvane::bench::writeSpaceTree(root, fileCount()); }
};

const std::string& folderFor(const benchmark::State& state) {
    static const GeneratedTree tree;
    static const std::string real = [] {
        const char* text = std::getenv("SORVANE_BENCH_FOLDER");
        std::string folder(text != nullptr ? text : "/usr");
        (void)sorvane::SizeCalculator::allocatedSize(folder); // warms the caches like the generated tree's
        return folder;
    }();
    return state.range(0) == 0 ? tree.root : real;
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_symlink(error)) paths.push_back(entry.path().string());
    }
    return paths;
}

void label(benchmark::State& state, std::int64_t bytes) {
    state.SetLabel(state.range(0) == 0 ? "generated tree" : folderFor(state));
    state.counters["KiB"] = static_cast<double>(bytes / 1024);
}

void BM_SpaceMapChildren(benchmark::State& state) {
    const std::string& folder = folderFor(state);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto nodes = sorvane::SpaceMap::children(folder, {}, {}, {});
        bytes = 0;
        for (const auto& node : nodes) bytes += node.size.bytes;
    }
    label(state, bytes);
}

// The sequential walk, one entry after the other.
void BM_SizeCalculatorPerEntry(benchmark::State& state) {
    const auto entries = entriesOf(folderFor(state));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& path : entries) bytes += sorvane::SizeCalculator::allocatedSize(path).bytes;
    }
    label(state, bytes);
}

void BM_DuPerEntry(benchmark::State& state) {
    const auto entries = entriesOf(folderFor(state));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& path : entries) {
            const auto result = sorvane::runSubprocess("/usr/bin/du", {"-s", "-x", "-B1", path});
            if (result) bytes += std::strtoll(result->output.c_str(), nullptr, 10);
        }
    }
    label(state, bytes);
}

void runTool(benchmark::State& state, const std::string& tool, std::vector<std::string> arguments) {
    if (::access(tool.c_str(), X_OK) != 0) {
        state.SkipWithError((tool + " is not installed").c_str());
        return;
    }
    arguments.push_back(folderFor(state));
    for (auto _ : state) {
        const auto result = sorvane::runSubprocess(tool, arguments);
        if (!result || result->exitCode != 0) {
            state.SkipWithError((tool + " failed").c_str());
            return;
        }
    }
    state.SetLabel(state.range(0) == 0 ? "generated tree" : folderFor(state));
}

void BM_Gdu(benchmark::State& state) {
    runTool(state, "/usr/bin/gdu", {"-n", "-p", "-c", "-x"});
}
void BM_Ncdu(benchmark::State& state) {
    runTool(state, "/usr/bin/ncdu", {"-0", "-x", "-o", "/dev/null"});
}

// The model's first opening of the generated home: every folder walked, the totals kept.
void BM_SpaceMapOpenHome(benchmark::State& state) {
    const std::string& home = folderFor(state);
    sorvane::SpaceMapTotals totals;
    for (auto _ : state) {
        sorvane::SpaceMap::Request request;
        request.folder = home;
        const auto nodes = sorvane::SpaceMap::children(request, {}, {});
        totals.clear();
        totals.record(nodes);
    }
    state.SetLabel("generated tree, first opening");
}

// The model's reopening after one top folder went to the Trash: a rename out of the tree, as the Trash
// does, then the listing with the totals that still hold. The folder comes back between iterations.
void BM_SpaceMapReopenAfterTrash(benchmark::State& state) {
    const std::string& home = folderFor(state);
    sorvane::SpaceMap::Request request;
    request.folder = home;
    sorvane::SpaceMapTotals first;
    const auto listing = sorvane::SpaceMap::children(request, {}, {});
    first.record(listing);
    const std::string trashed = home + "/top3";
    const std::string trashedSize = std::to_string(first.folders.at(trashed).bytes);
    const TempDir trash;
    std::size_t entries = 0;
    for (auto _ : state) {
        sorvane::SpaceMapTotals totals = first;
        std::filesystem::rename(trashed, trash / "top3");
        totals.removed(trashed, first.folders.at(trashed));
        sorvane::SpaceMap::Request again;
        again.folder = home;
        again.knownSizes = totals.entriesOf(home);
        entries = sorvane::SpaceMap::children(again, {}, {}).size();
        state.PauseTiming();
        std::filesystem::rename(trash / "top3", trashed);
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.SetLabel("generated tree, reopening after trashing top3 (" + trashedSize + " bytes)");
}

BENCHMARK(BM_SpaceMapOpenHome)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SpaceMapReopenAfterTrash)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(20);

// Argument 0: the generated tree; 1: the real folder.
#define SORVANE_SPACE_BENCH(name)                                                                            \
    BENCHMARK(name)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)
SORVANE_SPACE_BENCH(BM_SpaceMapChildren);
SORVANE_SPACE_BENCH(BM_SizeCalculatorPerEntry);
SORVANE_SPACE_BENCH(BM_DuPerEntry);
SORVANE_SPACE_BENCH(BM_Gdu);
SORVANE_SPACE_BENCH(BM_Ncdu);

} // namespace
