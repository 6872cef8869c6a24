#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCount.hpp"
#include "scanning/AppPackage.hpp"
#include "scanning/PackageDatabase.hpp"

namespace sorvane {

// What dpkg and apt record about the installed packages: dpkg's status file, the files each package owns,
// and apt's marks of the packages it installed for others. Read below a system root, so that a fixture tree
// can stand in for the machine. A plain value once loaded.
class DebianPackages {
public:
    struct Package {
        std::string name{};
        std::string source{}; // the source package; the package's own name when the record names none
        std::string section{};
        std::string priority{};
        bool essential = false;
        bool automatic = false; // apt installed it to satisfy another package
        ByteCount installedSize{};
        // "Depends" and "Pre-Depends": each clause a list of alternatives, package names only.
        std::vector<std::vector<std::string>> depends{};
        std::vector<std::vector<std::string>> recommends{};
        std::vector<std::string> provides{};
    };

    // A package dpkg left between two states: unpacked but not configured, half-installed or
    // half-configured, or waiting for triggers.
    struct Unfinished {
        std::string name;
        std::string state; // dpkg's own word: "unpacked", "half-configured", "triggers-pending", …

        friend bool operator==(const Unfinished&, const Unfinished&) = default;
    };
    // What dpkg has yet to finish. Any removal's run would take it up first and may fail on it, with the
    // removal itself done or not.
    struct PendingWork {
        std::vector<Unfinished> packages{};
        // Its journal holds changes its status file does not: a run was cut short.
        bool interrupted = false;

        [[nodiscard]] bool empty() const { return packages.empty() && !interrupted; }
        friend bool operator==(const PendingWork&, const PendingWork&) = default;
    };

    // Missing or unreadable files give an empty database: nothing is then a package's.
    static DebianPackages load(const std::filesystem::path& root = "/");
    // Read afresh from dpkg's status file and journal; nothing when they cannot be read.
    [[nodiscard]] static PendingWork pendingWork(const std::filesystem::path& root = "/");
    // Whether dpkg's status file says any files of `name` are on the system (any state but "not-installed"
    // and "config-files"; a package it has no record of is not). None when the status cannot be read.
    [[nodiscard]] static std::optional<bool> isPresent(const std::filesystem::path& root, std::string_view name);

    [[nodiscard]] const Package* find(std::string_view name) const;
    // An installed package, or one dpkg left between two states with its files in place.
    [[nodiscard]] const Package* findPresent(std::string_view name) const;
    // The one installed package that owns `path`; none when no package or several own it.
    [[nodiscard]] std::optional<std::string> owner(const std::string& path) const;
    // The package that is the application of the desktop entry at `entryPath`: the package of the program
    // it starts when that package depends on the entry's own (the program's package brought the entry in
    // through a common one), else the entry's own. A package dpkg has not finished counts. None when no one
    // package owns the entry.
    [[nodiscard]] std::optional<std::string> appPackage(const std::string& entryPath) const;
    // What the uninstaller knows of the package `name`, installed or left unfinished: its hold and the
    // names its data in the home folder may carry. None for a package whose files are not there.
    [[nodiscard]] std::optional<AppPackage> describe(const std::string& name) const;

private:
    [[nodiscard]] bool satisfies(const std::string& name, const std::string& alternative) const;
    [[nodiscard]] std::vector<std::string> dependents(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> relatedNames(const Package& package) const;
    // The owners of `path` (links resolved below the root) among the present packages.
    [[nodiscard]] std::set<std::string> presentOwners(const std::string& path) const;
    // The file the entry's program is, below the root: TryExec or the first word of Exec, looked up on the
    // system's search path when it is a bare name.
    [[nodiscard]] std::optional<std::string> entryProgram(const std::string& entryPath) const;
    void findDesktop();

    std::filesystem::path root_;
    std::map<std::string, Package, std::less<>> packages_;  // installed
    std::map<std::string, Package, std::less<>> unsettled_; // in any other state that leaves files there
    std::map<std::string, std::vector<std::string>, std::less<>> providers_; // virtual name → packages
    std::map<std::string, std::string, std::less<>> desktopRoot_;            // package → desktop metapackage
    PackageDatabase files_;
};

} // namespace sorvane
