#pragma once

#include <string>

namespace sorvane {

// The user's own folders as the desktop names them in "user-dirs.dirs" (localised names such as
// "Dokumente" or "Bilder"), "$HOME" expanded, with the English name under the home folder where the file
// is missing, does not name the folder, or names the home folder itself (the desktop's way of turning a
// folder off). The file is read from `configHome` ($HOME/.config when empty).
struct UserDirs {
    std::string desktop;
    std::string documents;
    std::string downloads;
    std::string music;
    std::string pictures;
    std::string publicShare;
    std::string templates;
    std::string videos;

    static UserDirs read(const std::string& home, const std::string& configHome = {});

    friend bool operator==(const UserDirs&, const UserDirs&) = default;
};

} // namespace sorvane
