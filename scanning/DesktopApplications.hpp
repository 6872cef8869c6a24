#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/SizeCalculator.hpp"
#include "scanning/InstalledApp.hpp"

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
    std::vector<std::string> locales;    // for "Name[...]", most specific first

    // The environment of this process.
    static DesktopApplications fromEnvironment(std::string home);

    // The data home's "applications" folder, then each data folder's, each once.
    [[nodiscard]] std::vector<std::string> applicationFolders() const;
    // Every shown entry's file, first id first; entries of a later folder with a known id are left out.
    [[nodiscard]] std::vector<Candidate> candidates() const;
    // The application of one entry; none for an entry that is hidden, not an application, or whose program
    // cannot be found.
    [[nodiscard]] std::optional<InstalledApp> read(const Candidate& candidate, bool measureSizes,
                                                   const CancelTest& isCancelled = {}) const;

    // What goes with a program under the home folder: the top folder below "~/Applications", "~/.local/opt"
    // or "~/opt", or else its folder directly under home, unless that folder is one the user keeps other
    // things in (hidden folders, "bin", the desktop's user folders), where only the program goes.
    [[nodiscard]] std::string removalRoot(const std::string& program) const;

    // A Flatpak application id: dotted words of letters, digits, "_" and "-", at least three words, not
    // beginning with "-", so it can stand in a command line as itself.
    [[nodiscard]] static bool isFlatpakId(std::string_view id);
};

} // namespace sorvane
