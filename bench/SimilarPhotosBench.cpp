// The similar-photo search over a folder of 500 JPEGs (250 scenes of 2400 × 1600 and a resized,
// recompressed copy of each) against findimagedupes on the same folder. Run it when the machine is quiet.
// With SORVANE_BENCH_TREE set to a folder the photos are written there once and kept for later runs.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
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
#include "tests/support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using sorvane::testing::TempDir;

constexpr int kScenes = 250;

// A sky-to-ground gradient, a light source and overlapping shapes, fixed by the seed.
QImage scene(std::uint32_t seed, int width, int height) {
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto colour = [&] { return QColor(pick(0, 255), pick(0, 255), pick(0, 255), pick(120, 255)); };
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, pick(0, width), height);
    ground.setColorAt(0, colour());
    ground.setColorAt(1, colour());
    painter.fillRect(image.rect(), ground);
    QRadialGradient light(pick(0, width), pick(0, height), pick(width / 6, width / 2));
    light.setColorAt(0, QColor(255, 255, 230, 200));
    light.setColorAt(1, QColor(255, 255, 230, 0));
    painter.fillRect(image.rect(), light);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {
        painter.setBrush(colour());
        const QRect shape(pick(-width / 4, width), pick(-height / 4, height), pick(width / 10, width / 2),
                          pick(height / 10, height / 2));
        if (i % 2 == 0) {
            painter.drawEllipse(shape);
        } else {
            painter.drawRect(shape);
        }
    }
    return image;
}

struct Photos {
    TempDir tmp;
    std::string root;

    Photos()
        : root(std::getenv("SORVANE_BENCH_TREE") ? std::string(std::getenv("SORVANE_BENCH_TREE")) + "/photos"
                                                 : tmp / "photos") {
        if (fs::exists(root + "/complete")) return;
        fs::remove_all(root);
        fs::create_directories(root + "/camera");
        fs::create_directories(root + "/shared");
        for (int i = 0; i < kScenes; ++i) {
            const QImage original = scene(static_cast<std::uint32_t>(i + 1), 2400, 1600);
            original.save(QString::fromStdString(root + "/camera/" + std::to_string(i) + ".jpg"), "JPEG", 92);
            original.scaled(1600, 1066, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                .save(QString::fromStdString(root + "/shared/" + std::to_string(i) + ".jpg"), "JPEG", 70);
        }
        std::ofstream(root + "/complete") << "";
    }
};

const Photos& photos() {
    static const Photos written;
    return written;
}

void BM_SimilarPhotos(benchmark::State& state) {
    const sorvane::FolderPhotoLibrary library(photos().root, [](const std::string&) {
        return std::expected<void, std::string>{};
    });
    const sorvane::PhotoLibraryFinder finder;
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
        lines = static_cast<std::size_t>(std::count(result->output.begin(), result->output.end(), '\n'));
    }
    state.counters["groups"] = static_cast<double>(lines);
}
BENCHMARK(BM_Findimagedupes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
