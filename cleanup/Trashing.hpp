#pragma once

#include <expected>

#include "cleanup/TrashError.hpp"
#include "core/ValidatedPath.hpp"

namespace sorvane {

// Moves one file or folder to the Trash, where the user can still get it back.
class Trashing {
public:
    virtual ~Trashing() = default;

    // Moves the very item that was checked: reached without following a link on the way, still the file
    // (device, inode, kind) the check saw, else nothing moves and the error's domain is `changed`. A final
    // symbolic link is trashed itself, never what it points to.
    [[nodiscard]] virtual std::expected<void, TrashError> trash(const ValidatedPath& item) const = 0;
};

} // namespace sorvane
