#pragma once

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "scanning/InstalledApp.hpp"
#include "scanning/ProgramFolder.hpp"

namespace sorvane {

// The applications a Linux desktop shows: one per desktop entry of the XDG "applications" folders, the
// first entry of an id winning. What each one is decides what removing it means (`InstalledApp::Kind`):
// a Flatpak export, an AppImage or a program under the home folder launched by the user's own entry, or
// else the system's: a package's, a snap's, or any program outside the home folder, which only root may
// change.
struct DesktopApplications {
    struct Candidate {
        std::string id;   // the desktop-file id
        std::string path; // the entry file
    };

    std::string home;     // without a trailing slash
    std::string dataHome; // $XDG_DATA_HOME
    // $XDG_DATA_DIRS, with the Flatpak and snap export folders after it when it lacks them.
    std::vector<std::string> dataDirs;
    std::vector<std::string> searchPath; // $PATH, for entries that name a bare program
    std::string configHome{};            // $XDG_CONFIG_HOME, for the user's folders; empty: "~/.config"
    std::vector<std::string> configDirs{}; // $XDG_CONFIG_DIRS, whose autostart entries start programs too

    // The environment of this process.
    static DesktopApplications fromEnvironment(std::string home);

    // The data home's "applications" folder, then each data folder's, each once.
    [[nodiscard]] std::vector<std::string> applicationFolders() const;
    // Every shown entry's file, first id first; entries of a later folder with a known id are left out.
    [[nodiscard]] std::vector<Candidate> candidates() const;
    // The application of one entry; none for an entry that is hidden, not an application, or whose program
    // cannot be found or is not a program by its content. A home program comes with its program as its
    // path and no size, until `settleRemovalRoots`.
    [[nodiscard]] std::optional<InstalledApp> read(const Candidate& candidate, bool measureSizes,
                                                   const CancelTest& isCancelled = {}) const;

    // How long a pause between two files still counts as one install (`ProgramFolder`).
    std::chrono::nanoseconds installGap = ProgramFolder::kInstallGap;
    // How much later than the program an installed file may have been modified (`ProgramFolder`).
    std::chrono::nanoseconds modifiedTolerance = ProgramFolder::kModifiedTolerance;

    // What goes with a home program: `path` is its own folder when that folder is provably the program's
    // (`ProgramFolder`), else the program alone; then the folder, when it is the program's own place, is
    // `ownFolder`, offered unticked with what in it is the user's.
    struct RemovalRoot {
        std::string path;
        std::optional<std::uint64_t> fingerprint; // with a folder
        std::optional<Leftover> ownFolder;
        std::optional<FolderContents> contents{}; // with a folder
    };
    // What one thing that starts programs names (`entryPaths`, `commandPaths`), each path as written and
    // with its links resolved, and the program it starts, links resolved: a desktop entry of any
    // applications folder, the desktop folder or an autostart folder, or a user unit.
    struct EntryReference {
        std::string entry;
        std::string program;
        std::set<std::string> paths;
        std::string name{}; // a desktop entry's Name
        // An application entry or a launcher on the desktop, which the user starts by its name.
        bool launches = false;
        // It hands its program something to run or open (a word that is not an option).
        bool givesArgument = false;
    };
    // The program's own folder is its parent, or the one above a "bin" folder, and carries its name; no
    // folder further up is ever taken. A folder the user keeps other things in (hidden folders, "bin",
    // "Applications", "opt", the desktop's user folders, the home folder) is never taken or offered.
    // `references`: every entry's; those of the application's own entries (its own, others that start its
    // program, its maker's uninstaller inside the folder) do not make the folder another's.
    [[nodiscard]] RemovalRoot removalRoot(const InstalledApp& app, const std::vector<EntryReference>& references,
                                          const CancelTest& isCancelled = {}) const;
    // Everything that starts a program: every entry of every applications folder (hidden and shadowed ones
    // too), the launchers in the desktop folder, every autostart entry and the user's units.
    [[nodiscard]] std::vector<EntryReference> entryReferences() const;
    // Gives every home program of `apps` its removal root and, with `measureSizes`, the root's size: only
    // once every entry is read can a folder be known to hold no other application.
    void settleRemovalRoots(std::vector<InstalledApp>& apps, bool measureSizes,
                            const CancelTest& isCancelled = {}) const;

    // A Flatpak application id: dotted words of letters, digits, "_" and "-", at least three words, not
    // beginning with "-", so it can stand in a command line as itself.
    [[nodiscard]] static bool isFlatpakId(std::string_view id);

private:
    // A program named in an entry, as an absolute path: a bare name through the search path; none when it
    // is not an executable file.
    [[nodiscard]] std::optional<std::string> resolvedProgram(const std::string& program) const;
    // When the program the entry starts, past any wrapper, was last read; none when it cannot be told.
    [[nodiscard]] std::optional<InstalledApp::Date>
    lastUsedOf(const std::vector<std::string>& arguments) const;
};

} // namespace sorvane
