// The similar-photo search over a folder of 500 JPEGs (250 scenes of 2400 × 1600 and a resized,
// recompressed copy of each) against findimagedupes on the same folder. Run it when the machine is quiet.
// With SORVANE_BENCH_TREE set to a folder the photos are written there once and kept for later runs.
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include "core/Subprocess.hpp"
#include "platform/qt/FolderPhotoLibrary.hpp"
#include "scanning/PhotoLibraryFinder.hpp"
#include "tests/support/Scene.hpp"
#include "tests/support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using sorvane::testing::TempDir;

constexpr int kScenes = 250;

struct Photos {
    TempDir tmp;
    std::string root;

    // The marker is written last, after all the photos. A run that stopped halfway leaves none, so
    // the next one clears the folder and starts again.
    Photos()
        : root(std::getenv("SORVANE_BENCH_TREE") ? std::string(std::getenv("SORVANE_BENCH_TREE")) + "/photos"
                                                 : tmp / "photos") {
        if (fs::exists(root + "/complete")) return;
        fs::remove_all(root);
        fs::create_directories(root + "/camera");
        fs::create_directories(root + "/shared");
        for (int i = 0; i < kScenes; ++i) {
            // The first argument runs from 1 to 250, a different number for each scene.
            const QImage original = sorvane::testing::scene(static_cast<std::uint32_t>(i + 1), 2400, 1600);
            original.save(QString::fromStdString(root + "/camera/" + std::to_string(i) + ".jpg"), "JPEG", 92);
            // The box is not exactly 3:2, so the kept ratio decides: a height of 1066 gives a
            // width of 1599, not 1600.
            original.scaled(1600, 1066, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .save(QString::fromStdString(root + "/shared/" + std::to_string(i) + ".jpg"), "JPEG", 70);
        }
        std::ofstream(root + "/complete") << "";
    }
};

// The photos are written on the first call and shared by both benchmarks. The static object also
// keeps its temporary folder until the process ends.
const Photos& photos() {
    static const Photos written;
    return written;
}

void BM_SimilarPhotos(benchmark::State& state) {
    const sorvane::FolderPhotoLibrary library(
        photos().root, [](const std::string&) { return std::expected<void, std::string>{}; });
    const sorvane::PhotoLibraryFinder finder;
    // An untimed search comes first, so that the timed ones find the photos already read once.
    auto groups = finder.find(library, {}, {});
    for (auto _ : state) {
        groups = finder.find(library, {}, {});
        benchmark::DoNotOptimize(groups);
    }
    state.counters["groups"] = static_cast<double>(groups.size());
}
BENCHMARK(BM_SimilarPhotos)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Findimagedupes(benchmark::State& state) {
    const std::string tool = "/usr/bin/findimagedupes";
    // Without the tool this benchmark is reported as skipped, and the others still run.
    if (::access(tool.c_str(), X_OK) != 0) {
        state.SkipWithError("findimagedupes is not installed");
        return;
    }
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto result = sorvane::runSubprocess(tool, {"-R", "-q", photos().root});
        if (!result || result->exitCode != 0) {
            state.SkipWithError("findimagedupes failed");
            return;
        }
        // Each output line counts as one group, which makes the figure comparable with the group
        // count above.
        lines = static_cast<std::size_t>(std::count(result->output.begin(), result->output.end(), '\n'));
    }
    state.counters["groups"] = static_cast<double>(lines);
}
// The work happens in a child process, which this process's own CPU time would not show, so wall
// time is what counts.
BENCHMARK(BM_Findimagedupes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
