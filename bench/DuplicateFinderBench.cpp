// The duplicate finder on a generated tree, against jdupes and rmlint on the same tree when they are
// installed. Run it under `taskset -c 0,1` for the two-core comparison. The tree takes minutes to write:
// with SORVANE_BENCH_TREE set to a folder, it is written there once and kept for later runs.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/Subprocess.hpp"
#include "scanning/DuplicateFinder.hpp"
#include "tests/support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using sorvane::testing::TempDir;

constexpr int kSmallFiles = 50'000;
constexpr int kUniqueLargeFiles = 1'600;
constexpr int kDuplicatePairs = 80;
constexpr int kSameSizePairs = 40;
constexpr int kSameHeadPairs = 40;
constexpr int kHardLinkPairs = 40;
constexpr std::int64_t kMiB = 1'048'576;

void writeNoise(const std::string& path, std::int64_t size, std::uint64_t seed,
                std::int64_t differFrom = -1) {
    std::vector<std::uint64_t> block(static_cast<std::size_t>(kMiB / 8));
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + path);
    std::uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    for (std::int64_t done = 0; done < size;) {
        for (auto& word : block) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            word = state;
        }
        const std::int64_t length = std::min<std::int64_t>(kMiB, size - done);
        if (differFrom >= done && differFrom < done + length) {
            reinterpret_cast<unsigned char*>(block.data())[differFrom - done] ^= 0x5a;
        }
        if (::write(fd, block.data(), static_cast<std::size_t>(length)) != length)
            throw std::runtime_error("short write");
        done += length;
    }
    ::close(fd);
}

// 50,000 small files that are walked and never hashed; 1,600 large files of unique sizes (sparse, never
// read by any tool); and a fifth as many again that collide: exact duplicates, equal sizes with other
// content, equal first MiB with another tail, and hard links.
struct Tree {
    TempDir dir;
    std::string root;

    Tree()
        : root(std::getenv("SORVANE_BENCH_TREE") ? std::string(std::getenv("SORVANE_BENCH_TREE")) + "/tree"
                                                 : dir / "tree") {
        if (fs::exists(root + "/complete")) return;
        fs::remove_all(root);
        build();
        std::ofstream(root + "/complete") << "";
    }

    void build() {
        std::mt19937_64 random(7);
        for (int i = 0; i < kSmallFiles; ++i) {
            const std::string folder = root + "/small/" + std::to_string(i % 500);
            if (i < 500) fs::create_directories(folder);
            std::ofstream(folder + "/" + std::to_string(i), std::ios::binary)
                << std::string(100 + i % 3000, 'x');
        }
        std::set<std::int64_t> sizes;
        const auto uniqueSize = [&](std::int64_t low, std::int64_t high) {
            while (true) {
                const std::int64_t size = std::uniform_int_distribution<std::int64_t>(low, high)(random);
                if (sizes.insert(size).second) return size;
            }
        };
        fs::create_directories(root + "/large");
        for (int i = 0; i < kUniqueLargeFiles; ++i) {
            const std::string path = root + "/large/" + std::to_string(i % 40) + "/u" + std::to_string(i);
            fs::create_directories(fs::path(path).parent_path());
            {
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                ::close(fd);
            }
            fs::resize_file(path, static_cast<std::uintmax_t>(uniqueSize(kMiB, 100 * kMiB)));
        }
        fs::create_directories(root + "/colliding/a");
        fs::create_directories(root + "/colliding/b");
        std::uint64_t seed = 1;
        const auto pair = [&](const std::string& name, std::int64_t size, bool sameContent,
                              std::int64_t differAt) {
            const std::uint64_t s = seed++;
            writeNoise(root + "/colliding/a/" + name, size, s);
            writeNoise(root + "/colliding/b/" + name, size, sameContent ? s : seed++, differAt);
        };
        for (int i = 0; i < kDuplicatePairs; ++i)
            pair("dup" + std::to_string(i), uniqueSize(kMiB, 16 * kMiB), true, -1);
        for (int i = 0; i < kSameSizePairs; ++i)
            pair("size" + std::to_string(i), uniqueSize(kMiB, 16 * kMiB), false, -1);
        for (int i = 0; i < kSameHeadPairs; ++i) {
            const std::int64_t size = uniqueSize(2 * kMiB, 16 * kMiB);
            pair("head" + std::to_string(i), size, true, size - 1 - i * 1000);
        }
        for (int i = 0; i < kHardLinkPairs; ++i) {
            const std::string original = root + "/colliding/a/link" + std::to_string(i);
            writeNoise(original, uniqueSize(kMiB, 16 * kMiB), seed++);
            fs::create_hard_link(original, root + "/colliding/b/link" + std::to_string(i));
        }
    }
};

const Tree& tree() {
    static const Tree built;
    return built;
}

void BM_DuplicateFinder(benchmark::State& state) {
    sorvane::DuplicateFinder finder{{tree().root}, sorvane::ByteCount{1'000'000}};
    finder.concurrency = static_cast<int>(state.range(0));
    auto groups = finder.scan({}, {}); // warms the cache
    if (groups.size() != kDuplicatePairs) state.SkipWithError("wrong number of groups");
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
