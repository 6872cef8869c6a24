// Runs the uninstaller's package removal against the machine's own package database and PackageKit on the
// system bus, for the scripts in in-container/, which run it as root inside a throw-away container:
//   sorvane-package-removal list                         one line per packaged application
//   sorvane-package-removal remove PACKAGE               PackageKit's removal of that package alone
//   sorvane-package-removal uninstall PACKAGE [--pause]  the listed row removed as the uninstaller does;
//                                                        --pause waits for a line on stdin between the
//                                                        listing and the removal
// Exit status: 0 done, 1 refused or kept, 2 a usage error or no such row.

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>

#include "cleanup/CleanupExecutor.hpp"
#include "cleanup/UninstallPlanner.hpp"
#include "core/Log.hpp"
#include "platform/qt/PackageKitRemover.hpp"
#include "scanning/AppInventory.hpp"

namespace {

using sorvane::AppPackage;
using sorvane::InstalledApp;
using sorvane::PackageRemoving;

std::string holdWord(AppPackage::Hold hold) {
    switch (hold) {
    case AppPackage::Hold::none: return "free";
    case AppPackage::Hold::essential: return "essential";
    case AppPackage::Hold::priority: return "priority";
    case AppPackage::Hold::desktop: return "desktop";
    case AppPackage::Hold::automatic: return "automatic";
    case AppPackage::Hold::neededBy: return "needed-by";
    case AppPackage::Hold::unfinished: return "unfinished";
    }
    return "?";
}

std::string refusalWord(PackageRemoving::Refusal::Kind kind) {
    using Kind = PackageRemoving::Refusal::Kind;
    switch (kind) {
    case Kind::unavailable: return "unavailable";
    case Kind::notInstalled: return "not-installed";
    case Kind::neededBy: return "needed-by";
    case Kind::notAuthorized: return "not-authorized";
    case Kind::failed: return "failed";
    }
    return "?";
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
    return text;
}

std::vector<InstalledApp> packagedApplications(const std::string& home) {
    std::vector<InstalledApp> found;
    for (auto& app : sorvane::AppInventory(home).applications(false)) {
        if (app.kind == InstalledApp::Kind::package && app.package) found.push_back(std::move(app));
    }
    return found;
}

int list(const std::string& home) {
    for (const auto& app : packagedApplications(home)) {
        std::cout << app.package->name << '\t' << holdWord(app.package->hold) << '\t'
                  << joined(app.package->holders) << '\t' << app.path << '\n';
    }
    return 0;
}

int remove(const std::string& package) {
    const sorvane::PackageKitRemover remover(QDBusConnection::systemBus());
    const auto removed = remover.remove(package);
    if (removed) {
        std::cout << "removed " << package << '\n';
        return 0;
    }
    std::cout << "refused " << refusalWord(removed.error().kind) << ' ' << joined(removed.error().dependents)
              << ' ' << removed.error().detail << '\n';
    return 1;
}

int uninstall(const std::string& home, const std::string& package, bool pause) {
    std::vector<sorvane::UninstallPlanner::Entry> entries;
    for (auto& app : packagedApplications(home)) {
        if (app.package->name == package) entries.push_back({std::move(app), {}});
    }
    if (entries.empty()) {
        std::cout << "no row for " << package << '\n';
        return 2;
    }
    const auto plan = sorvane::UninstallPlanner::plan(entries, {}, {});
    if (plan.items.empty()) {
        std::cout << "held " << holdWord(entries.front().app.package->hold) << ' '
                  << joined(entries.front().app.package->holders) << '\n';
        return 1;
    }
    for (const auto& item : plan.items) std::cout << "listed " << item.path << ' ' << item.package << '\n';
    std::cout.flush();
    if (pause) {
        std::string line;
        std::getline(std::cin, line);
    }
    // Only the package item is planned: nothing to trash, no helper.
    sorvane::CleanupExecutor executor{.home = home, .fileSystem = {}, .trasher = {}, .dryRun = false, .helper = {}};
    executor.packages = std::make_shared<sorvane::PackageKitRemover>(QDBusConnection::systemBus());
    const auto result = executor.run(plan.items, {});
    std::cout << "removed " << result.removedItems << '\n';
    for (const auto& skipped : result.skipped) std::cout << "skipped " << skipped.path << ' ' << skipped.reason << '\n';
    return result.skipped.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // What the removal notes on its way, such as the package manager's answer dpkg contradicts.
    sorvane::setLogSink([](sorvane::LogLevel, std::string_view category, std::string_view message) {
        std::cerr << category << ": " << message << '\n';
    });
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* home = std::getenv("HOME");
    const std::string homeFolder = home != nullptr && *home == '/' ? home : "/root";
    if (arguments.size() == 1 && arguments[0] == "list") return list(homeFolder);
    if (arguments.size() == 2 && arguments[0] == "remove") return remove(arguments[1]);
    if ((arguments.size() == 2 || (arguments.size() == 3 && arguments[2] == "--pause")) &&
        arguments[0] == "uninstall")
        return uninstall(homeFolder, arguments[1], arguments.size() == 3);
    std::cerr << "usage: sorvane-package-removal list | remove PACKAGE | uninstall PACKAGE [--pause]\n";
    return 2;
}
