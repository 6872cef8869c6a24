// The junk scan over the shipped Linux rules against `du -s` over the same rule roots, on a generated home,
// and the large-file scan against `find -size` on a generated tree. Run when the machine is quiet; the
// figures are wall-clock times with warm caches.
//
//   SORVANE_BENCH_FILES  files in each generated folder (default 200000)
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchTrees.hpp"
#include "core/Subprocess.hpp"
#include "rules/RuleMatcher.hpp"
#include "scanning/JunkScanner.hpp"
#include "scanning/LargeFileScanner.hpp"
#include "scanning/StaticRunningApps.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using sorvane::testing::TempDir;

std::size_t fileCount() {
    const char* text = std::getenv("SORVANE_BENCH_FILES");
    return text != nullptr ? std::strtoull(text, nullptr, 10) : 200'000;
}

struct GeneratedHome {
    TempDir tmp;
    std::string home;

    GeneratedHome() : home(tmp.str()) { sorvane::bench::writeJunkHome(home, fileCount()); }
};

const GeneratedHome& generatedHome() {
    static const GeneratedHome home;
    return home;
}

const sorvane::RuleSet& shippedRules() {
    static const sorvane::RuleSet rules = [] {
        const auto loaded = sorvane::RuleSet::load(SORVANE_RULES_FOLDER);
        if (!loaded) return sorvane::RuleSet{};
        return sorvane::RuleSet::init(generatedHome().home, *loaded).value_or(sorvane::RuleSet{});
    }();
    return rules;
}

// What the junk screen scans: every category but privacy, without the helper's rules.
sorvane::JunkScanner junkScanner() {
    sorvane::JunkScanner scanner;
    scanner.rules = shippedRules();
    scanner.home = generatedHome().home;
    scanner.fileSystem = std::make_shared<sorvane::RealFileSystem>();
    scanner.runningApps = std::make_shared<sorvane::StaticRunningApps>();
    for (const sorvane::Category category : sorvane::allCases<sorvane::Category>()) {
        if (category != sorvane::Category::privacy) scanner.categories.insert(category);
    }
    return scanner;
}

// The folders the kept rules walk, each once.
std::vector<std::string> ruleRoots() {
    const sorvane::JunkScanner scanner = junkScanner();
    const sorvane::RuleMatcher matcher(scanner.fileSystem, scanner.home, 0);
    std::set<std::string> roots;
    for (const sorvane::Rule& rule : scanner.rules.rules) {
        if (rule.requiresHelper || !scanner.categories.contains(rule.category)) continue;
        for (const std::string& root : matcher.expandRoots(rule, ::getuid())) roots.insert(root);
    }
    return {roots.begin(), roots.end()};
}

void BM_JunkScan(benchmark::State& state) {
    const sorvane::JunkScanner scanner = junkScanner();
    if (scanner.rules.rules.empty()) {
        state.SkipWithError("the shipped rules did not load");
        return;
    }
    std::int64_t bytes = 0;
    std::size_t items = 0;
    for (auto _ : state) {
        const sorvane::JunkReport report = scanner.scan({}, {});
        bytes = 0;
        items = 0;
        for (const auto& group : report.groups) {
            bytes += group.availableBytes().bytes;
            items += group.items.size();
        }
    }
    state.counters["KiB"] = static_cast<double>(bytes / 1024);
    state.counters["items"] = static_cast<double>(items);
}

// One `du` over every rule root; du counts a folder inside another root once, so it walks no more than the
// scan does.
void BM_DuOverRuleRoots(benchmark::State& state) {
    std::vector<std::string> arguments{"-s", "-x", "-c", "-B1"};
    const std::vector<std::string> roots = ruleRoots();
    arguments.insert(arguments.end(), roots.begin(), roots.end());
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const auto result = sorvane::runSubprocess("/usr/bin/du", arguments);
        if (!result || result->exitCode != 0) {
            state.SkipWithError("du failed");
            return;
        }
        const std::size_t lastLine = result->output.rfind('\n', result->output.size() - 2);
        bytes = std::strtoll(result->output.c_str() + (lastLine == std::string::npos ? 0 : lastLine + 1),
                             nullptr, 10);
    }
    state.counters["KiB"] = static_cast<double>(bytes / 1024);
    state.counters["roots"] = static_cast<double>(roots.size());
}

// Documents and projects without hidden files, so that the scanner's skips leave `find` no extra work, and
// three files above 100 MB, allocated without being written.
struct GeneratedFiles {
    TempDir tmp;
    std::string root;

    GeneratedFiles() : root(tmp / "home") {
        const std::size_t n = fileCount();
        sorvane::bench::writeFlatTree(root + "/Documents", n / 4);
        for (int i = 0; i < 30; ++i)
            sorvane::bench::writeFlatTree(root + "/Projects/p" + std::to_string(i), n / 2 / 30);
        sorvane::bench::writeFlatTree(root + "/Pictures", n / 4);
        for (const char* large : {"Videos/film.mkv", "Downloads/system.iso", "Documents/backup.tar"}) {
            const std::string path = root + "/" + large;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd >= 0) {
                (void)::posix_fallocate(fd, 0, 110'000'000);
                ::close(fd);
            }
        }
    }
};

const std::string& generatedFiles() {
    static const GeneratedFiles files;
    return files.root;
}

void BM_LargeFileScan(benchmark::State& state) {
    const sorvane::LargeFileScanner scanner{generatedFiles(), sorvane::ByteCount{100 * 1024 * 1024}};
    std::size_t found = 0;
    for (auto _ : state) found = scanner.scan({}).size();
    state.counters["found"] = static_cast<double>(found);
}

void BM_FindLargeFiles(benchmark::State& state) {
    const std::vector<std::string> arguments{generatedFiles(), "-xdev", "-type", "f", "-size", "+100M"};
    std::size_t found = 0;
    for (auto _ : state) {
        const auto result = sorvane::runSubprocess("/usr/bin/find", arguments);
        if (!result || result->exitCode != 0) {
            state.SkipWithError("find failed");
            return;
        }
        found = static_cast<std::size_t>(std::ranges::count(result->output, '\n'));
    }
    state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_JunkScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DuOverRuleRoots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_LargeFileScan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FindLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
