#pragma once

#include <expected>
#include <string>

#include "cleanup/TrashError.hpp"

namespace sorvane {

// Moves one file or folder to the Trash, where the user can still get it back.
class Trashing {
public:
    virtual ~Trashing() = default;

    // `path` is absolute; a final symbolic link is trashed itself, never what it points to.
    [[nodiscard]] virtual std::expected<void, TrashError> trash(const std::string& path) const = 0;
};

} // namespace sorvane
