#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/ByteCount.hpp"
#include "core/FileIdentity.hpp"
#include "core/RawEnum.hpp"

namespace sorvane {

// One thing a clean-up removes. `root` bounds where it may be removed: the roots of one run's items are
// that run's only allowed roots.
struct CleanupItem {
    // How the item goes. `trash` can be undone by the user; `delete_` is the guarded walk, for what is
    // regenerable or already in the Trash; `helper` is for places only root may touch, and the helper
    // checks each path again with its own policy. `flatpak` names a Flatpak deploy folder: the package
    // manager uninstalls the application, as only it knows what else is shared. `package` names the desktop
    // entry of a Debian package's application: the system's package manager removes the package that owns
    // it.
    enum class Mode { trash, delete_, helper, flatpak, package };

    std::string path;
    std::string root;
    // The scan's size: what a trashed or helper-free item adds to the freed bytes.
    ByteCount estimatedSize{};
    Mode mode = Mode::trash;
    // An earlier item of the same run this one goes only with: when that one was skipped, so is this one
    // ("kept"), as an application's data stays while the application does.
    std::string after{};
    // For a `package` item, the package its row was listed with: the one that may go, and only while it
    // still owns the entry.
    std::string package{};
    // What the path was when it was listed: at removal it must still be that file or folder, as made then
    // ("changed").
    std::optional<FileIdentity> identity{};
    // A folder must still hold what it held then, entry for entry (`ProgramFolder::fingerprint`).
    std::optional<std::uint64_t> fingerprint{};
    // A user systemd unit stopped before this item goes.
    std::string stopUnit{};
    // Counted in what went as an item of its own; a program's launcher goes as a part of the program, a
    // unit's enabling link as a part of the unit, as the page offered them.
    bool counted = true;
    // A trash's record of the item before it (`after`): its bytes count, it is no item of its own, and it
    // stays without a word when its item does.
    bool record = false;

    friend bool operator==(const CleanupItem&, const CleanupItem&) = default;
};

template <> struct EnumTraits<CleanupItem::Mode> {
    static constexpr std::array<std::string_view, 5> names{"trash", "delete", "helper", "flatpak", "package"};
};

} // namespace sorvane
