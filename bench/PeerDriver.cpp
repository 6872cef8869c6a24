// One measured piece of work per run, for bench/peers.sh, which times it beside the peer tools as whole
// processes under taskset. Also writes the generated trees and puts duplicate groups in one comparable
// form (each group's paths sorted, one group per line, the lines sorted).
//
//   bench_peers trees DIR              writes DIR/duplicates, DIR/space (300,000 files), DIR/home and
//                                      DIR/large (300,000 files, 60,001 of them holding a block or more)
//   bench_peers duplicates ROOT [OUT]  the duplicate finder; its groups to OUT
//   bench_peers canonical IN OUT       groups as a peer prints them (blank-line separated) to OUT
//   bench_peers space-map ROOT         the space map's first opening of ROOT
//   bench_peers junk HOME              the junk scan over the shipped rules
//   bench_peers large-files ROOT BYTES the large-file scan for files of at least BYTES on disk
//   bench_peers rule-roots HOME        the folders that scan walks, one a line
// The four measured modes print the seconds their work took, without the process's start and end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchTrees.hpp"
#include "rules/RuleMatcher.hpp"
#include "scanning/DuplicateFinder.hpp"
#include "scanning/JunkScanner.hpp"
#include "scanning/LargeFileScanner.hpp"
#include "scanning/SpaceMap.hpp"
#include "scanning/StaticRunningApps.hpp"

namespace {

using Groups = std::vector<std::vector<std::string>>;

void writeCanonical(Groups groups, const std::string& path) {
    for (auto& group : groups) std::ranges::sort(group);
    std::ranges::sort(groups);
    std::ofstream out(path);
    for (const auto& group : groups) {
        for (std::size_t i = 0; i < group.size(); ++i) out << (i == 0 ? "" : "\t") << group[i];
        out << '\n';
    }
}

void writeOnce(const std::string& folder, const auto& write) {
    if (std::filesystem::exists(folder + "/complete")) return;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    write(folder);
    std::ofstream(folder + "/complete") << "";
}

sorvane::JunkScanner junkScanner(const std::string& home) {
    sorvane::JunkScanner scanner;
    const auto loaded = sorvane::RuleSet::load(SORVANE_RULES_FOLDER);
    if (loaded) scanner.rules = sorvane::RuleSet::init(home, *loaded).value_or(sorvane::RuleSet{});
    scanner.home = home;
    scanner.fileSystem = std::make_shared<sorvane::RealFileSystem>();
    scanner.runningApps = std::make_shared<sorvane::StaticRunningApps>();
    // What the junk screen scans: every category but privacy, without the helper's rules.
    for (const sorvane::Category category : sorvane::allCases<sorvane::Category>()) {
        if (category != sorvane::Category::privacy) scanner.categories.insert(category);
    }
    return scanner;
}

// Runs `work` and prints its wall time in seconds; answers its exit code.
int timed(const auto& work) {
    const auto start = std::chrono::steady_clock::now();
    const bool found = work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.4f\n", elapsed.count());
    return found ? 0 : 1;
}

int usage() {
    std::cerr << "usage: bench_peers trees DIR | duplicates ROOT [OUT] | canonical IN OUT | space-map ROOT | "
                 "junk HOME | large-files ROOT BYTES | rule-roots HOME\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return usage();
    const std::string& mode = args[0];
    const std::string& target = args[1];

    if (mode == "trees") {
        writeOnce(target + "/duplicates",
                  [](const std::string& root) { sorvane::bench::writeDuplicateTree(root + "/tree"); });
        writeOnce(target + "/space",
                  [](const std::string& root) { sorvane::bench::writeSpaceTree(root, 300'000); });
        writeOnce(target + "/home",
                  [](const std::string& root) { sorvane::bench::writeJunkHome(root, 200'000); });
        // Tens of thousands of results, so that collecting and ordering them counts, not the walk alone.
        writeOnce(target + "/large",
                  [](const std::string& root) { sorvane::bench::writeSpaceTree(root, 300'000, 5); });
        return 0;
    }
    if (mode == "duplicates") {
        const sorvane::DuplicateFinder finder{{target},
                                              sorvane::ByteCount{sorvane::bench::duplicates::kMinimumSize}};
        std::vector<sorvane::DuplicateGroup> found;
        const int code = timed([&] {
            found = finder.scan({}, {});
            return !found.empty();
        });
        if (args.size() < 3) return code;
        Groups groups;
        for (const auto& group : found) {
            auto& paths = groups.emplace_back();
            for (const auto& file : group.files) paths.push_back(file.path);
        }
        writeCanonical(std::move(groups), args[2]);
        return code;
    }
    if (mode == "canonical" && args.size() == 3) {
        std::ifstream in(target);
        Groups groups(1);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty()) {
                groups.back().push_back(line);
            } else if (!groups.back().empty()) {
                groups.emplace_back();
            }
        }
        if (groups.back().empty()) groups.pop_back();
        writeCanonical(std::move(groups), args[2]);
        return 0;
    }
    if (mode == "space-map") {
        sorvane::SpaceMap::Request request;
        request.folder = target;
        return timed([&] { return !sorvane::SpaceMap::children(request, {}, {}).empty(); });
    }
    if (mode == "junk") {
        const sorvane::JunkScanner scanner = junkScanner(target);
        if (scanner.rules.rules.empty()) return 1;
        return timed([&] { return !scanner.scan({}, {}).groups.empty(); });
    }
    if (mode == "large-files" && args.size() == 3) {
        const sorvane::LargeFileScanner scanner{target, sorvane::ByteCount{std::stoll(args[2])}};
        return timed([&] { return !scanner.scan({}).empty(); });
    }
    if (mode == "rule-roots") {
        const sorvane::JunkScanner scanner = junkScanner(target);
        const sorvane::RuleMatcher matcher(scanner.fileSystem, scanner.home, 0);
        std::set<std::string> roots;
        for (const sorvane::Rule& rule : scanner.rules.rules) {
            if (rule.requiresHelper || !scanner.categories.contains(rule.category)) continue;
            for (const std::string& root : matcher.expandRoots(rule, ::getuid())) roots.insert(root);
        }
        for (const auto& root : roots) std::cout << root << '\n';
        return 0;
    }
    return usage();
}
