/*
 * Times copying one large file with RealFileCopier and with cp, then a full FileMover move. The
 * four copy benchmarks go through copyWith, which writes a new source file before timing starts
 * and then, in each iteration, deletes the target and copies again. A copier and cp pair with the
 * same kind of target therefore differs only in the tool. All five report bytes per second, so the
 * move can be set against the plain copy.
 */
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cleanup/FileMover.hpp"
#include "cleanup/RealFileCopier.hpp"
#include "cleanup/VolumeFreeSpace.hpp"
#include "core/Subprocess.hpp"
#include "tests/support/TempDir.hpp"

// Copying one large file with the mover's copier against cp, on one file system and from it onto another.
// SORVANE_BENCH_MOVE_MB sets the size (default 2048); SORVANE_BENCH_OTHER_FS names a folder on a second file
// system (default /dev/shm).
namespace {

namespace fs = std::filesystem;
using sorvane::testing::TempDir;

std::size_t megabytes() {
    const char* text = std::getenv("SORVANE_BENCH_MOVE_MB");
    // Text that does not begin with a number gives 0, which makes the source file empty.
    return text ? std::strtoul(text, nullptr, 10) : 2048;
}

std::string otherFileSystem() {
    const char* text = std::getenv("SORVANE_BENCH_OTHER_FS");
    return text ? text : "/dev/shm";
}

// Incompressible-looking content, so no file system can shortcut it.
void writeBigFile(const std::string& path, std::size_t mb) {
    std::vector<char> block(1 << 20);
    // The state must not start at zero, since shifts and xors would keep it there. A fixed start
    // gives the same bytes on every run.
    std::uint64_t x = 88172645463325252ULL;
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < mb; ++i) {
        // The state carries on from one block to the next, so the file is not one block repeated.
        for (auto& c : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            c = static_cast<char>(x);
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// The source folder comes first because the file's path is built from it.
struct Setup {
    TempDir source;
    std::string file = source / "home/big/film.bin";
    std::string target;
    explicit Setup(const std::string& targetFolder) : target(targetFolder + "/sorvane-bench-copy.bin") {
        fs::create_directories(fs::path(file).parent_path());
        writeBigFile(file, megabytes());
    }
};

void copyWith(benchmark::State& state, const std::string& targetFolder, bool useCp) {
    Setup setup(targetFolder);
    const sorvane::RealFileCopier copier;
    for (auto _ : state) {
        // Each copy has to create its target anew. On the first pass there is nothing to remove,
        // which is no error here. The removal is timed for both tools alike.
        fs::remove(setup.target);
        if (useCp) {
            const auto result = sorvane::runSubprocess("/bin/cp", {"--", setup.file, setup.target});
            if (!result || result->exitCode != 0) state.SkipWithError("cp failed");
            // cp leaves flushing to the kernel; the copier flushes before it answers, so cp gets the same.
            sorvane::runSubprocess("/bin/sync", {setup.target});
        } else if (!copier.copy(setup.file, setup.target, [] { return false; })) {
            state.SkipWithError("copy failed");
        }
    }
    // The target can lie outside the temporary folders, as under /dev/shm, so it is removed by
    // hand.
    fs::remove(setup.target);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * megabytes()) << 20);
}

void BM_CopierSameFileSystem(benchmark::State& state) {
    // This case rests on both temporary folders, this one and the source's, being on one file
    // system.
    TempDir target;
    copyWith(state, target.str(), false);
}
void BM_CpSameFileSystem(benchmark::State& state) {
    TempDir target;
    copyWith(state, target.str(), true);
}
void BM_CopierOtherFileSystem(benchmark::State& state) {
    copyWith(state, otherFileSystem(), false);
}
void BM_CpOtherFileSystem(benchmark::State& state) {
    copyWith(state, otherFileSystem(), true);
}

// The whole move path, checks and verification included, on one file system.
void BM_MoverSameFileSystem(benchmark::State& state) {
    // Only the source file is used here; the target path made from the empty folder name is never
    // touched.
    Setup setup(std::string{});
    const std::string destination = setup.source.dir("out");
    const sorvane::FileMover mover{setup.source / "home", std::make_shared<sorvane::RealFileSystem>(),
                                   std::make_shared<sorvane::RealFileCopier>(),
                                   sorvane::VolumeFreeSpace::freeBytes};
    // Widened to 64 bits before the shift: the default 2048 becomes 2,147,483,648 bytes, one more
    // than a 32-bit signed integer holds.
    const auto size = static_cast<std::int64_t>(megabytes()) << 20;
    for (auto _ : state) {
        fs::remove(destination + "/film.bin");
        const auto result = mover.move({{setup.file, size}}, destination, [] { return false; });
        if (!result.records.at(0).outcome.isMoved()) state.SkipWithError("move failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

// Wall-clock time is what compares fairly, because cp works in a child process whose processor
// time is not counted as the benchmark's own.
BENCHMARK(BM_CopierSameFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpSameFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MoverSameFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopierOtherFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpOtherFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
