#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace sorvane::LinuxStartupFile {

// A unit name that may go to systemctl as one argument: letters, digits and ":_.@-\", not starting
// with "-" or ".", ending in ".service".
bool isValidServiceName(std::string_view name);

// The folders systemd reads the system's services from (or, for `everyUser`, the units of every user's
// manager), under `systemRoot`.
std::vector<std::string> unitFolders(std::string_view systemRoot, bool everyUser);

// A link in an enabling folder, known by the link's own identity.
struct EnablingLink {
    std::string folder;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;

    [[nodiscard]] std::string path() const { return folder + "/" + name; }
};

// The links in the "*.wants", "*.requires" and "*.upholds" folders of `folders` that lead to exactly the
// file `unit` describes, whatever their names: these, and no other unit's, go with it. Each link once,
// however many ways its folder is reached.
std::vector<EnablingLink> linksTo(const struct stat& unit, const std::vector<std::string>& folders);

// Removes `link` if it is still the link that was found and still leads to `unit`. Empty when it went, else
// why it stays.
std::string removeLink(const EnablingLink& link, const struct stat& unit);

} // namespace sorvane::LinuxStartupFile
