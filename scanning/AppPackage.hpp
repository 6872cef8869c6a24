#pragma once

#include <string>
#include <vector>

namespace sorvane {

// The Debian package that installed an application, and whether the user may remove it through the
// package manager.
struct AppPackage {
    // Why the package stays. The user's own packages go; what the system or the desktop stands on does not,
    // nor what apt installed for another package, since removing it would break or orphan that one.
    enum class Hold {
        none,       // the user installed it and no installed package needs it
        essential,  // dpkg's "Essential: yes"
        priority,   // priority "required" or "important": part of every Debian system
        desktop,    // the desktop's metapackage stands on it (`holders` names that one)
        automatic,  // apt installed it as another package's dependency
        neededBy,   // packages on the system depend on it, configured or not (`holders` names them)
        unfinished, // dpkg left it unpacked or half-configured: removable once dpkg has finished it
    };

    std::string name;
    Hold hold = Hold::none;
    std::vector<std::string> holders{};
    // Besides the package's name, the names its data in the home folder may carry: its source package and
    // the folders its own files use in "/usr/share" and "/etc" (firefox-esr keeps "mozilla").
    std::vector<std::string> relatedNames{};

    friend bool operator==(const AppPackage&, const AppPackage&) = default;
};

} // namespace sorvane
