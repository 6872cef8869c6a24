#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/XdgHomes.hpp"

namespace sorvane::SupportDirectory {

// The per-user data folder, "Sorvane" in the XDG data home. Pure: the folder is created by whichever
// store first writes into it.
std::filesystem::path url(const XdgHomes& homes);

// What moving an earlier build's data folder did. Entries that could not be moved, or that the new
// folder already holds, stay where they were and are named here with the reason.
struct LegacyMove {
    std::vector<std::string> moved;
    std::vector<std::string> kept;
    bool removedLibrary = false;

    friend bool operator==(const LegacyMove&, const LegacyMove&) = default;
};

// Moves "Library/Application Support/Sorvane" under `home`, which earlier builds wrote, into `destination`,
// entry by entry. An entry the destination already has is newer there and is never overwritten. The
// emptied "Application Support" and "Library" are removed only when they held nothing but that chain
// before the move, which is how an earlier build left them; a Library of anything else is the person's.
LegacyMove moveLegacyFolder(const std::string& home, const std::filesystem::path& destination);

} // namespace sorvane::SupportDirectory
