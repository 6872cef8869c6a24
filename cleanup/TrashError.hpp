#pragma once

#include <string>
#include <utility>

namespace sorvane {

// Why an item did not reach the Trash.
struct TrashError {
    enum class Domain {
        system,      // `code` is the errno of the call that failed
        changed,     // the item is no longer the one that was checked (moved, swapped, or a folder above it
                     // became a link); nothing was moved, or the move was undone. `code` is the errno that
                     // told, or 0
        keptInTrash, // the item changed while it moved and its place was taken before it could go back: it
                     // stays in the Trash with its info file. `code` is the errno of the move back
    };

    Domain domain = Domain::system;
    int code = 0;
    std::string description;

    static TrashError system(int errorNumber, std::string description) {
        return {Domain::system, errorNumber, std::move(description)};
    }

    static TrashError changed(int errorNumber, std::string description) {
        return {Domain::changed, errorNumber, std::move(description)};
    }

    static TrashError keptInTrash(int errorNumber, std::string description) {
        return {Domain::keptInTrash, errorNumber, std::move(description)};
    }

    // The system refused for lack of rights (EACCES, EPERM).
    [[nodiscard]] bool isPermissionRefusal() const;

    friend bool operator==(const TrashError&, const TrashError&) = default;
};

} // namespace sorvane
