#pragma once

#include <expected>
#include <functional>
#include <string>

#include "cleanup/TrashError.hpp"
#include "core/ValidatedPath.hpp"

namespace sorvane {

// Moves one file or folder to the Trash, where the user can still get it back.
class Trashing {
public:
    // Asked once the item lies in the Trash, with its path there: false when it is no longer what was meant
    // to go (something arrived in it while it moved), and the move is undone.
    using Recheck = std::function<bool(const std::string& trashedPath)>;

    virtual ~Trashing() = default;

    // Moves the very item that was checked: reached without following a link on the way, still the file
    // (device, inode, kind) the check saw, else nothing moves and the error's domain is `changed`. A final
    // symbolic link is trashed itself, never what it points to. When `recheck` refuses the moved item, it
    // goes back to its place (`changed`), or, with that place taken meanwhile, stays in the Trash with its
    // info file (`keptInTrash`); it is never deleted.
    [[nodiscard]] virtual std::expected<void, TrashError> trash(const ValidatedPath& item,
                                                                const Recheck& recheck) const = 0;

    [[nodiscard]] std::expected<void, TrashError> trash(const ValidatedPath& item) const {
        return trash(item, {});
    }
};

} // namespace sorvane
